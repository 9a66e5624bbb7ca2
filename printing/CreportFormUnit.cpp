/*
 * Runs the template designer: one TReportControl edits a TReportTemplate, while menu and tool bar
 * commands change it through ReportEdit or applyToSelection and then report to edited. edited
 * marks the template modified, tells the control it changed and refreshes the cell boxes from the
 * current cell. showCurrentCell fills those boxes with m_showing set, so their change signals do
 * not write back into the cells. Where the template came from is kept in m_id (a storage row),
 * m_file (a path) and m_title, and SaveClick picks storage, file or Save As from them.
 * confirmDiscard gates Open, Close and closing the window.
 */
#include "printing/CreportFormUnit.h"

#include "controls/ModalUnit.h"
#include "controls/PrintChoiceUnit.h"
#include "data/KXFun.h"
#include "data/UiSeam.h"
#include "printing/BarcodeUnit.h"
#include "printing/BorderFormUnit.h"
#include "printing/DiagonalFormUnit.h"
#include "printing/MarginFormUnit.h"
#include "printing/NewTableFormUnit.h"
#include "printing/PrinterPaperUnit.h"
#include "printing/ReportControlUnit.h"
#include "printing/ReportRunTimeUnit.h"
#include "printing/ReportStreamLogic.h"
#include "printing/SavePrintTableEditFormUnit.h"
#include "printing/SavePrintTableFormUnit.h"
#include "printing/SplitCellFormUnit.h"

#include <QAction>
#include <QBuffer>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QScrollArea>
#include <QSpinBox>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>

namespace {
const QString kCaption = QStringLiteral("报表设置");
const QString kTemplateFilter = QStringLiteral("报表模板文件 (*)");
const QString kChoiceCaption = QStringLiteral("操作选择窗口");
} // namespace

// m_type starts as the request's type; OpenTemplate may replace it with the opened row's type,
// which then picks the field lists, the storage type and the fields used to run the report.
TCreportForm::TCreportForm(const TPrintRequest &request, QWidget *owner)
    : QDialog(owner), m_request(request), m_type(request.Type)
{
    setObjectName(QStringLiteral("CreportForm"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    ReportControl = new TReportControl(this);
    // A fresh template is set at once, so Template() has one before anything is opened.
    ReportControl->SetTemplate(Printers::NewTemplate());
    MasterFields = new QListWidget(this);
    MasterFields->setObjectName(QStringLiteral("MasterFields"));
    DetailFields = new QListWidget(this);
    DetailFields->setObjectName(QStringLiteral("DetailFields"));
    // buildMenu must run first: buildToolBar looks up menu actions by object name through Action,
    // and they must already exist.
    buildMenu();
    buildToolBar();

    auto *fields = new QWidget(this);
    auto *fieldsLayout = new QVBoxLayout(fields);
    fieldsLayout->setContentsMargins(0, 0, 0, 0);
    fieldsLayout->addWidget(new QLabel(QStringLiteral("主表字段 {}"), fields));
    fieldsLayout->addWidget(MasterFields);
    fieldsLayout->addWidget(new QLabel(QStringLiteral("明细字段 []"), fields));
    fieldsLayout->addWidget(DetailFields);
    m_scroll = new QScrollArea(this);
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_scroll->setAlignment(Qt::AlignHCenter);
    m_scroll->setWidget(ReportControl);
    auto *splitter = new QSplitter(this);
    splitter->addWidget(fields);
    splitter->addWidget(m_scroll);
    splitter->setStretchFactor(1, 5);

    auto *layout = new QVBoxLayout(this);
    layout->setMenuBar(MainMenu);
    layout->addWidget(ToolBar);
    layout->addWidget(CellBar);
    layout->addWidget(splitter, 1);
    resize(1100, 760);

    connect(ReportControl, &TReportControl::selectionChanged, this, &TCreportForm::showCurrentCell);
    connect(MasterFields, &QListWidget::itemDoubleClicked, this, &TCreportForm::FieldDoubleClick);
    connect(DetailFields, &QListWidget::itemDoubleClicked, this, &TCreportForm::FieldDoubleClick);
    // The field lists and cell boxes are filled only after all signals are connected.
    fillFieldLists();
    showCurrentCell();
    updateCaption();

    // Started with a template file named on the command line: it opens at once.
    const QStringList arguments = QCoreApplication::arguments();
    // Only the first argument is checked. When it loads, the bare file name replaces the caption
    // that LoadFile has just set.
    if (arguments.size() > 1 && QFileInfo(arguments.at(1)).isFile() && LoadFile(arguments.at(1)))
        setWindowTitle(QFileInfo(arguments.at(1)).fileName());
}

// The object name is what Action finds later; the handler takes no arguments, so commands that
// need one are added with lambdas.
QAction *TCreportForm::addCommand(QMenu *menu, const char *name, const QString &caption,
                                  void (TCreportForm::*handler)())
{
    QAction *action = menu->addAction(caption);
    action->setObjectName(QLatin1StringView(name));
    connect(action, &QAction::triggered, this, handler);
    return action;
}

// findChild searches the dialog's descendants by object name and returns null when none matches.
QAction *TCreportForm::Action(const QString &name) const { return findChild<QAction *>(name); }

void TCreportForm::buildMenu()
{
    MainMenu = new QMenuBar(this);
    QMenu *file = MainMenu->addMenu(QStringLiteral("文件(&F)"));
    addCommand(file, "actOpen", QStringLiteral("打开(&O)"), &TCreportForm::OpenClick);
    addCommand(file, "actClose", QStringLiteral("关闭(&C)"), &TCreportForm::CloseClick);
    addCommand(file, "actSave", QStringLiteral("保存"), &TCreportForm::SaveClick);
    addCommand(file, "actSaveAs", QStringLiteral("另存为(&S)"), &TCreportForm::SaveAsClick);
    addCommand(file, "actProperties", QStringLiteral("报表属性设置(&M)"), &TCreportForm::PropertiesClick);
    file->addSeparator();
    QAction *exit = file->addAction(QStringLiteral("退出(&X)"));
    exit->setObjectName(QStringLiteral("actExit"));
    connect(exit, &QAction::triggered, this, &QDialog::close);

    QMenu *table = MainMenu->addMenu(QStringLiteral("表格(&T)"));
    addCommand(table, "actNewTable", QStringLiteral("新建表格(&N)"), &TCreportForm::NewTableClick);
    addCommand(table, "actInsertLine", QStringLiteral("插入行(&I)"), &TCreportForm::InsertLineClick);
    addCommand(table, "actAddLine", QStringLiteral("添加行(&A)"), &TCreportForm::AddLineClick);
    addCommand(table, "actDeleteLine", QStringLiteral("删除行(&D)"), &TCreportForm::DeleteLineClick);
    table->addSeparator();
    addCommand(table, "actInsertCell", QStringLiteral("插入单元格"), &TCreportForm::InsertCellClick);
    addCommand(table, "actAddCell", QStringLiteral("添加单元格"), &TCreportForm::AddCellClick);
    addCommand(table, "actDeleteCell", QStringLiteral("删除单元格"), &TCreportForm::DeleteCellClick);
    table->addSeparator();
    addCommand(table, "actMerge", QStringLiteral("合并单元格(&C)"), &TCreportForm::MergeCellsClick);
    addCommand(table, "actSplitVertical", QStringLiteral("纵向拆分单元格"), &TCreportForm::SplitVerticalClick);
    addCommand(table, "actSplit", QStringLiteral("拆分单元格(&L)"), &TCreportForm::SplitCellClick);
    table->addSeparator();
    addCommand(table, "actBorder", QStringLiteral("边框线"), &TCreportForm::BorderClick);
    addCommand(table, "actDiagonal", QStringLiteral("斜线"), &TCreportForm::DiagonalClick);
    addCommand(table, "actFont", QStringLiteral("字体..."), &TCreportForm::FontClick);
    QMenu *colors = table->addMenu(QStringLiteral("颜色..."));
    // Both colour commands go to ColorClick with a flag, which addCommand's handler type cannot
    // carry.
    QAction *textColor = colors->addAction(QStringLiteral("前景色"), this, [this] { ColorClick(true); });
    textColor->setObjectName(QStringLiteral("actTextColor"));
    QAction *backColor = colors->addAction(QStringLiteral("背景色"), this, [this] { ColorClick(false); });
    backColor->setObjectName(QStringLiteral("actBackColor"));
}

void TCreportForm::buildToolBar()
{
    ToolBar = new QToolBar(this);
    // These are the menu's own actions, so the tool bar button and the menu item run the same
    // handler.
    for (const char *name : {"actNewTable", "actSaveAs", "actMerge", "actSplit", "actBorder", "actDiagonal"})
        ToolBar->addAction(Action(QLatin1StringView(name)));
    auto tool = [this](const char *name, const QString &caption, std::function<void()> handler) {
        QAction *action = ToolBar->addAction(caption);
        action->setObjectName(QLatin1StringView(name));
        connect(action, &QAction::triggered, this, handler);
    };
    tool("actPrint", QStringLiteral("打印"), [this] { PrintClick(); });
    tool("actPreview", QStringLiteral("打印预览"), [this] { PreviewClick(); });
    tool("actFillPicture", QStringLiteral("填图片"), [this] { FillPictureClick(); });
    tool("actClearPicture", QStringLiteral("清图片"), [this] { ClearPictureClick(); });
    CellKind = new QComboBox(this);
    CellKind->setObjectName(QStringLiteral("CellKind"));
    // Each item's data holds the kind number; showCurrentCell maps a cell's Barcode back to an
    // item through findData.
    for (const Barcode::TKindName &kind : Barcode::Kinds())
        CellKind->addItem(kind.Name, kind.Kind);
    CellKind->setToolTip(QStringLiteral("单元格的内容印成文字,或印成它的条码、二维码"));
    ToolBar->addWidget(CellKind);
    ToolBar->addSeparator();
    FontName = new QComboBox(this);
    FontName->setObjectName(QStringLiteral("FontName"));
    FontName->setEditable(true);
    FontName->addItems(QStringList{QStringLiteral("宋体"), QStringLiteral("黑体"), QStringLiteral("楷体")}
                       + QFontDatabase::families(QFontDatabase::SimplifiedChinese));
    FontSize = new QSpinBox(this);
    FontSize->setObjectName(QStringLiteral("FontSize"));
    FontSize->setRange(5, 72);
    ToolBar->addWidget(FontName);
    ToolBar->addWidget(FontSize);
    tool("actAlignLeft", QStringLiteral("左"), [this] { AlignClick(true, 0); });
    tool("actAlignCenter", QStringLiteral("中"), [this] { AlignClick(true, 1); });
    tool("actAlignRight", QStringLiteral("右"), [this] { AlignClick(true, 2); });
    tool("actAlignTop", QStringLiteral("上"), [this] { AlignClick(false, 0); });
    tool("actAlignMiddle", QStringLiteral("居中"), [this] { AlignClick(false, 1); });
    tool("actAlignBottom", QStringLiteral("下"), [this] { AlignClick(false, 2); });
    FormatBox = new QComboBox(this);
    FormatBox->setObjectName(QStringLiteral("FormatBox"));
    FormatBox->setEditable(true);
    // The empty first entry lets a cell have no format; the box is editable, so any other format
    // text can be typed.
    FormatBox->addItems({QString(), QStringLiteral("#,##0.00"), QStringLiteral("0.00"), QStringLiteral("#,##0"),
                         QStringLiteral("大写金额")});
    FormatBox->setToolTip(QStringLiteral("显示格式"));
    ToolBar->addWidget(FormatBox);
    ToolBar->addSeparator();
    // 1.25 and 0.8 are reciprocals, so one zoom in followed by one zoom out multiplies the zoom by
    // 1.
    tool("actZoomIn", QStringLiteral("放大"), [this] { ZoomClick(1.25); });
    tool("actZoomOut", QStringLiteral("缩小"), [this] { ZoomClick(0.8); });
    tool("actFit", QStringLiteral("宿放为窗口大小"), [this] { FitClick(); });
    // The selected cell's own values, on a second row.
    CellBar = new QToolBar(this);
    CellText = new QLineEdit(this);
    CellText->setObjectName(QStringLiteral("CellText"));
    CellText->setPlaceholderText(QStringLiteral("单元格内容"));
    CellText->setMinimumWidth(420);
    CellWidth = new QSpinBox(this);
    CellWidth->setObjectName(QStringLiteral("CellWidth"));
    CellWidth->setRange(10, 2000);
    CellWidth->setPrefix(QStringLiteral("宽 "));
    LineHeight = new QSpinBox(this);
    LineHeight->setObjectName(QStringLiteral("LineHeight"));
    LineHeight->setRange(0, 1000);
    LineHeight->setPrefix(QStringLiteral("行高 "));
    CellBar->addWidget(new QLabel(QStringLiteral("单元格内容 "), this));
    CellBar->addWidget(CellText);
    CellBar->addWidget(CellWidth);
    CellBar->addWidget(LineHeight);

    // Every box below writes through applyToSelection, which does nothing while m_showing is set,
    // so filling the boxes in showCurrentCell changes no cell.
    connect(FontName, &QComboBox::currentTextChanged, this, [this](const QString &face) {
        edited(applyToSelection([&face](TReportCell &cell) { cell.Font.FaceName = face; }));
    });
    connect(FontSize, &QSpinBox::valueChanged, this, [this](int points) {
        edited(applyToSelection([points](TReportCell &cell) { cell.Font.SetPointSize(points); }));
    });
    connect(FormatBox, &QComboBox::currentTextChanged, this, [this](const QString &format) {
        // The format is stored trimmed, so " 0.00 " is kept as "0.00".
        edited(applyToSelection([&format](TReportCell &cell) { cell.Format = format.trimmed(); }));
    });
    // The kind number comes from the item's data, not from its index.
    connect(CellKind, &QComboBox::currentIndexChanged, this, [this] {
        const int kind = CellKind->currentData().toInt();
        edited(applyToSelection([kind](TReportCell &cell) { cell.Barcode = kind; }));
    });
    // textEdited fires only on typing, not on setText, so showCurrentCell's setText never writes
    // the text back.
    connect(CellText, &QLineEdit::textEdited, this, [this](const QString &text) {
        edited(applyToSelection([&text](TReportCell &cell) { cell.Text = text; }));
    });
    connect(CellWidth, &QSpinBox::valueChanged, this, [this](int width) {
        edited(applyToSelection([width](TReportCell &cell) { cell.Width = width; }));
    });
    // The height belongs to lines, not cells: each selected cell sets the height of its own line.
    // This handler does not use applyToSelection, so it checks m_showing itself.
    connect(LineHeight, &QSpinBox::valueChanged, this, [this](int height) {
        if (m_showing)
            return;
        TReportTemplate &t = ReportControl->EditTemplate();
        bool any = false;
        // Ids that Find cannot place are skipped; when none is placed, edited(false) does nothing.
        for (int id : ReportControl->Selection()) {
            const TCellPos pos = t.Find(id);
            if (pos.IsValid()) {
                t.Lines[pos.Line].SetHeight = height;
                any = true;
            }
        }
        edited(any);
    });
}

void TCreportForm::fillFieldLists()
{
    MasterFields->clear();
    DetailFields->clear();
    // FieldsFor may return null for the type, and then both lists stay empty. A field marked both
    // Master and Detail appears in both lists.
    if (const TPrintFieldsArray *fields = m_request.FieldsFor(m_type)) {
        for (const TPrintField &field : *fields) {
            if (field.Master)
                MasterFields->addItem(field.Caption);
            if (field.Detail)
                DetailFields->addItem(field.Caption);
        }
    }
}

void TCreportForm::updateCaption()
{
    // With the title "发货单" the caption reads "报表设置 - 发货单"; with no title, only "报表设置".
    setWindowTitle(m_title.isEmpty() ? kCaption : kCaption + QStringLiteral(" - ") + m_title);
}

bool TCreportForm::applyToSelection(const std::function<void(TReportCell &)> &change)
{
    if (m_showing)
        return false;
    return ReportEdit::Apply(ReportControl->EditTemplate(), ReportControl->Selection(), change);
}

void TCreportForm::edited(bool changed)
{
    if (!changed)
        return;
    // The order matters: mark the template modified, let the control take the change, then refill
    // the boxes so they show the cell as it now is.
    m_modified = true;
    ReportControl->Changed();
    showCurrentCell();
}

void TCreportForm::showCurrentCell()
{
    // Set for the whole refill, so every setValue or setText below that fires a change signal is
    // ignored by the handlers.
    m_showing = true;
    const TReportCell *cell = ReportControl->Current();
    for (QWidget *w :
         std::initializer_list<QWidget *>{CellText, CellWidth, LineHeight, FontName, FontSize, FormatBox, CellKind})
        w->setEnabled(cell != nullptr);
    if (cell) {
        // Leaving the text alone while the box has focus keeps the cursor where it is, since each
        // keystroke ends in edited and so in this refill.
        if (!CellText->hasFocus())
            CellText->setText(cell->Text);
        CellWidth->setValue(cell->Width);
        const TCellPos pos = ReportControl->Template().Find(cell->Id);
        LineHeight->setValue(ReportControl->Template().Lines[pos.Line].SetHeight);
        FontName->setCurrentText(cell->Font.FaceName);
        FontSize->setValue(cell->Font.PointSize());
        FormatBox->setCurrentText(cell->Format);
        // findData returns -1 for a kind the box does not list; qMax turns that into the box's
        // first entry.
        CellKind->setCurrentIndex(qMax(0, CellKind->findData(cell->Barcode)));
    } else {
        CellText->clear();
    }
    m_showing = false;
}

bool TCreportForm::confirmDiscard()
{
    // An unmodified or empty template has nothing to lose.
    if (!m_modified || ReportControl->Template().Lines.isEmpty())
        return true;
    // Answering no discards the changes.
    if (!AskYesNo(QStringLiteral("报表模板已经修改,是否保存")))
        return true;
    // A save that was cancelled or failed keeps the designer open on the changes.
    SaveClick();
    // SaveClick may end in a cancelled Save As or a failed save; m_modified then stays true, and
    // this returns false.
    return !m_modified;
}

void TCreportForm::closeEvent(QCloseEvent *event)
{
    if (confirmDiscard())
        event->accept();
    else
        event->ignore();
}

// ---- files ----

bool TCreportForm::loadStream(const QByteArray &bytes)
{
    const ReportStream::TReadResult read = ReportStream::Read(bytes);
    // A stream that is not a template gets its own message; any other failed read counts as
    // damaged.
    if (read.Status == ReportStream::TReadStatus::BadMagic) {
        ShowInfo(ReportStream::kBadMagicDesigner);
        return false;
    }
    if (!read.ok()) {
        ShowInfo(ReportStream::kDamaged);
        return false;
    }
    // The template is replaced, and m_modified cleared, only after a good read; on failure the
    // previous template stays.
    ReportControl->SetTemplate(read.Template);
    m_modified = false;
    return true;
}

bool TCreportForm::OpenTemplate(const TPrintTemplateRow &row)
{
    const PrintTables::TContent content = PrintTables::LoadContent(m_request.Storage, row.Id);
    if (!content.Ok) {
        ShowInfo(content.Message);
        return false;
    }
    if (!loadStream(content.Bytes))
        return false;
    // m_file is cleared, so the next Save goes back to this storage row.
    m_id = row.Id;
    m_title = row.Name;
    m_file.clear();
    // A row with no type keeps the current type.
    if (!row.Type.isEmpty())
        m_type = row.Type;
    // The lists are refilled because the type may have changed.
    fillFieldLists();
    updateCaption();
    return true;
}

bool TCreportForm::LoadFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // A file that cannot be opened gets the same message as a damaged stream.
        ShowInfo(ReportStream::kDamaged);
        return false;
    }
    if (!loadStream(file.readAll()))
        return false;
    m_file = path;
    // m_id is cleared, so SaveClick, which checks m_id first, writes to this file instead. m_type
    // is not changed.
    m_id.clear();
    m_title = QFileInfo(path).fileName();
    updateCaption();
    return true;
}

void TCreportForm::OpenClick()
{
    if (!confirmDiscard())
        return;
    const int choice = SelectQueryOption2(this, QStringLiteral("打开保存在数据库里的报表模板"),
                                          QStringLiteral("打开保存在其它地方的报表模板"), kChoiceCaption);
    // Choice 1 opens from storage and choice 2 from a file; any other result does nothing.
    if (choice == 1) {
        if (m_request.Storage.IsEmpty()) {
            ShowInfo(QStringLiteral("没有保存模板的文件或数据表,不能打开报表模板文件"));
            return;
        }
        TSavePrintTableEditForm list(m_request.Index, m_type, m_request.Storage, this);
        if (ExecModal(&list) == QDialog::Accepted)
            OpenTemplate(list.Current());
    } else if (choice == 2) {
        const QString path = Ui().chooseOpenFile(QStringLiteral("打开报表模板"), QString(), kTemplateFilter);
        // An empty path means no file was chosen.
        if (!path.isEmpty())
            LoadFile(path);
    }
}

void TCreportForm::CloseClick()
{
    if (!confirmDiscard())
        return;
    // After the confirmation the designer returns to its starting state: a fresh template with no
    // id, title or file.
    ReportControl->SetTemplate(Printers::NewTemplate());
    m_id.clear();
    m_title.clear();
    m_file.clear();
    m_modified = false;
    updateCaption();
}

bool TCreportForm::saveToSystem(const QString &title)
{
    // The current m_id goes in with the bytes, and the Id that Save returns is kept, so later
    // Saves target that row.
    const PrintTables::TSaveResult saved = PrintTables::Save(m_request.Storage, m_request.Index, m_type, m_id, title,
                                                              ReportStream::Write(ReportControl->Template()));
    if (!saved.Ok) {
        ShowInfo(saved.Message);
        return false;
    }
    m_id = saved.Id;
    m_title = title;
    m_file.clear();
    m_modified = false;
    updateCaption();
    ShowDone(QStringLiteral("报表模板“") + title + QStringLiteral("”已保存"));
    return true;
}

bool TCreportForm::saveToFile(const QString &path)
{
    // m_id and m_title are left unchanged, so SaveClick, which checks m_id first, still prefers a
    // storage row when there is one.
    if (!SaveFileWhole(path, ReportStream::Write(ReportControl->Template()))) {
        ShowInfo(QStringLiteral("报表模板保存过程发生错误"));
        return false;
    }
    m_file = path;
    m_modified = false;
    ShowDone(QStringLiteral("报表模板已保存到：") + QDir::toNativeSeparators(path));
    return true;
}

void TCreportForm::SaveClick()
{
    // The order is the storage row first, then the file, then Save As. A row id alone is not
    // enough: without Storage the file or Save As is used.
    if (!m_id.isEmpty() && !m_request.Storage.IsEmpty())
        saveToSystem(m_title);
    else if (!m_file.isEmpty())
        saveToFile(m_file);
    else
        SaveAsClick();
}

void TCreportForm::SaveAsClick()
{
    const int choice = SelectQueryOption2(this, QStringLiteral("将报表模板保存到数据库里"),
                                          QStringLiteral("将报表模板保存到其它地方"), kChoiceCaption);
    if (choice == 1) {
        // Saving to storage also needs the Index, while opening from storage needs only Storage.
        if (m_request.Storage.IsEmpty() || m_request.Index.isEmpty()) {
            ShowInfo(QStringLiteral("没有保存模板的文件或数据表,不能保存报表模板"));
            return;
        }
        // The title dialog starts from the current title.
        TSavePrintTableForm title(m_title, this);
        if (ExecModal(&title) == QDialog::Accepted)
            saveToSystem(title.Title());
    } else if (choice == 2) {
        // The current title is offered as the file name.
        const QString path = Ui().chooseSaveFile(QStringLiteral("保存报表模板"), m_title, kTemplateFilter);
        if (!path.isEmpty())
            saveToFile(path);
    }
}

void TCreportForm::PropertiesClick()
{
    TMarginForm margins(ReportControl->Template(), this);
    if (ExecModal(&margins) != QDialog::Accepted)
        return;
    TReportTemplate changed = margins.Result();
    TReportTemplate &t = ReportControl->EditTemplate();
    changed.Lines = t.Lines;
    // Only the page settings come back; the lines and their ids stay the editor's.
    t.PageWidth = changed.PageWidth;
    t.PageHeight = changed.PageHeight;
    // The margins are arrays, so they are copied element by element, each array in full.
    std::copy(std::begin(changed.MarginPx), std::end(changed.MarginPx), std::begin(t.MarginPx));
    std::copy(std::begin(changed.MarginMm), std::end(changed.MarginMm), std::begin(t.MarginMm));
    t.PaperSize = changed.PaperSize;
    t.Orientation = changed.Orientation;
    t.PaperLength = changed.PaperLength;
    t.PaperWidth = changed.PaperWidth;
    // An accepted dialog always marks the template modified, even if no value changed.
    edited(true);
}

// ---- table ----

void TCreportForm::NewTableClick()
{
    // A new table can only be built on an empty template, so a template that has lines must be
    // closed first.
    if (!ReportControl->Template().Lines.isEmpty()) {
        ShowWarning(QStringLiteral("关闭正在编辑的报表后，才能建立新表格。"));
        return;
    }
    TNewTableForm size(this);
    if (ExecModal(&size) == QDialog::Accepted)
        edited(ReportEdit::NewTable(ReportControl->EditTemplate(), size.Rows(), size.Columns()));
}

// Each ReportEdit call returns whether it changed anything; edited ignores false.
void TCreportForm::InsertLineClick() { edited(ReportEdit::InsertLine(ReportControl->EditTemplate(), ReportControl->Selection())); }
void TCreportForm::AddLineClick() { edited(ReportEdit::AddLine(ReportControl->EditTemplate(), ReportControl->Selection())); }
void TCreportForm::DeleteLineClick() { edited(ReportEdit::DeleteLines(ReportControl->EditTemplate(), ReportControl->Selection())); }
void TCreportForm::InsertCellClick() { edited(ReportEdit::InsertCell(ReportControl->EditTemplate(), ReportControl->Selection())); }
void TCreportForm::AddCellClick() { edited(ReportEdit::AddCell(ReportControl->EditTemplate(), ReportControl->Selection())); }
void TCreportForm::DeleteCellClick() { edited(ReportEdit::DeleteCells(ReportControl->EditTemplate(), ReportControl->Selection())); }
void TCreportForm::MergeCellsClick() { edited(ReportEdit::MergeCells(ReportControl->EditTemplate(), ReportControl->Selection())); }
void TCreportForm::SplitCellClick() { edited(ReportEdit::SplitCell(ReportControl->EditTemplate(), ReportControl->Selection())); }

void TCreportForm::SplitVerticalClick()
{
    // A vertical split needs exactly one selected cell; any other selection does nothing, with no
    // message.
    if (ReportControl->Selection().size() != 1)
        return;
    TSplitCellForm count(this);
    if (ExecModal(&count) == QDialog::Accepted)
        edited(ReportEdit::SplitCellVertically(ReportControl->EditTemplate(), ReportControl->Selection(), count.Count()));
}

void TCreportForm::BorderClick()
{
    const TReportCell *current = ReportControl->Current();
    // Only Border warns when no cell is current; Diagonal, Font and Color return silently.
    if (!current) {
        ShowWarning(QStringLiteral("请选择单元格!!!"));
        return;
    }
    // The dialog is seeded from the current cell, but all four sides of every selected cell are
    // overwritten on accept.
    TBorderForm borders(*current, this);
    if (ExecModal(&borders) != QDialog::Accepted)
        return;
    edited(applyToSelection([&borders](TReportCell &cell) {
        for (int side = 0; side < 4; ++side)
            cell.Borders[side] = borders.Border(side);
    }));
}

void TCreportForm::DiagonalClick()
{
    const TReportCell *current = ReportControl->Current();
    if (!current)
        return;
    TDiagonalForm diagonals(current->Diagonal, this);
    if (ExecModal(&diagonals) == QDialog::Accepted)
        edited(applyToSelection([bits = diagonals.Bits()](TReportCell &cell) { cell.Diagonal = bits; }));
}

void TCreportForm::FontClick()
{
    const TReportCell *current = ReportControl->Current();
    if (!current)
        return;
    QFontDialog dialog(FontOf(current->Font), this);
    if (ExecModal(&dialog) != QDialog::Accepted)
        return;
    const TFontRecord record = FontRecordOf(dialog.selectedFont());
    // The chosen font is turned into the template's font record once and then copied into every
    // selected cell.
    edited(applyToSelection([&record](TReportCell &cell) { cell.Font = record; }));
}

void TCreportForm::ColorClick(bool text)
{
    const TReportCell *current = ReportControl->Current();
    if (!current)
        return;
    // The mask keeps only the 24 colour bits, so opaque red 0xFFFF0000 is passed as 0xFF0000. A
    // negative result means no colour was chosen.
    const int rgb = Ui().chooseColor(ColorOf(text ? current->TextColor : current->BackColor).rgb() & 0xFFFFFF);
    if (rgb < 0)
        return;
    const int stored = StoredColor(QColor::fromRgb(QRgb(rgb)));
    // The flag picks which of the two colour fields is written in each selected cell.
    edited(applyToSelection([text, stored](TReportCell &cell) { (text ? cell.TextColor : cell.BackColor) = stored; }));
}

// ---- tool bar ----

void TCreportForm::runReport(bool print)
{
    const TPrintFieldsArray *fields = m_request.FieldsFor(m_type);
    TReportRunTime runtime;
    // The report runs from the bytes of the template as it is in the editor, so unsaved edits are
    // included. A type with no fields runs with an empty field array, and a failed Load does
    // nothing more.
    if (!runtime.Load(m_request, fields ? *fields : TPrintFieldsArray(), ReportStream::Write(ReportControl->Template())))
        return;
    if (print)
        runtime.Print(true, this);
    else
        runtime.PrintPreview(this);
}

void TCreportForm::PrintClick() { runReport(true); }
void TCreportForm::PreviewClick() { runReport(false); }

void TCreportForm::FillPictureClick()
{
    if (!ReportControl->Current())
        return;
    const QString path = Ui().chooseOpenFile(QStringLiteral("选择图片"), QString(),
                                             QStringLiteral("图片文件 (*.bmp *.jpg *.jpeg *.png)"));
    if (path.isEmpty())
        return;
    QImage image;
    QByteArray bitmap;
    QBuffer buffer(&bitmap);
    // Templates keep pictures as bitmap files, whatever they were read from.
    if (!image.load(path) || !buffer.open(QIODevice::WriteOnly)
        || !image.convertToFormat(QImage::Format_RGB888).save(&buffer, "BMP")) {
        ShowInfo(QStringLiteral("图片文件不能读取:") + path);
        return;
    }
    // Every selected cell gets a copy of the same bitmap bytes.
    edited(applyToSelection([&bitmap](TReportCell &cell) { cell.Picture = bitmap; }));
}

void TCreportForm::ClearPictureClick()
{
    edited(applyToSelection([](TReportCell &cell) { cell.Picture.clear(); }));
}

void TCreportForm::AlignClick(bool horizontal, int align)
{
    // align 0, 1, 2 means left, centre, right when horizontal, and top, middle, bottom otherwise,
    // as the tool bar buttons pass them.
    edited(applyToSelection([horizontal, align](TReportCell &cell) { (horizontal ? cell.HAlign : cell.VAlign) = align; }));
}

void TCreportForm::ZoomClick(double factor) { ReportControl->SetZoom(ReportControl->Zoom() * factor); }

void TCreportForm::FitClick()
{
    // The zoom fits the page width to the viewport less 4 pixels: with a viewport 804 wide and a
    // page 800 wide, the zoom becomes 1.0. With no page width, nothing changes.
    const QSize room = m_scroll->viewport()->size();
    const TReportTemplate &t = ReportControl->Template();
    if (t.PageWidth > 0)
        ReportControl->SetZoom(double(room.width() - 4) / t.PageWidth);
}

void TCreportForm::FieldDoubleClick(QListWidgetItem *item)
{
    // A master field is written as "{caption}" and a detail field as "[caption]", replacing the
    // whole text of every selected cell.
    const QString text = item->listWidget() == MasterFields ? u'{' + item->text() + u'}' : u'[' + item->text() + u']';
    edited(applyToSelection([&text](TReportCell &cell) { cell.Text = text; }));
}
