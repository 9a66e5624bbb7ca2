/*
 * A base import window: its chooser button picks a workbook, which is read under a progress window
 * into m_sheet and shown in the sheet grid, while the example grid stands in when no sheet is
 * open. The start button makes its checks, asks the subclass for mapping, definitions and target,
 * and opens the subclass's mapping window. After the question, TExcelImport runs on the sheet
 * under a progress window, and the rows left out and the closing message are shown. A failed read
 * leaves the window with no sheet, so a later start is refused.
 */
#include "excel/ExcelIntoBaseFormUnit.h"

#include "controls/ButtonRowUnit.h"
#include "controls/ErrorMsgUnit.h"
#include "controls/KXComboEditUnit.h"
#include "controls/KXNDBGridUnit.h"
#include "controls/ModalUnit.h"
#include "controls/ProgressScopeUnit.h"
#include "data/EngineUnit.h"
#include "data/KXFun.h"
#include "data/KXQueryUnit.h"
#include "data/UiSeam.h"
#include "excel/SelectExcelFieldFormUnit.h"
#include "excel/SheetModelUnit.h"

#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <memory>

TExcelIntoBaseForm::TExcelIntoBaseForm(const TTexts &texts, QWidget *parent) : QDialog(parent), m_texts(texts)
{
    resize(760, 520);
    Label1 = new QLabel(texts.fileLabel, this);
    Label1->setObjectName(QStringLiteral("Label1"));
    KXComboEdit1 = NewChooser("KXComboEdit1");
    connect(KXComboEdit1, &TKXComboEdit::OnButtonClick, this, &TExcelIntoBaseForm::KXComboEdit1ButtonClick);

    m_model = new TSheetModel(this);
    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setModel(m_model);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The example: an empty table of the shape a sheet should have.
    m_example = new TKXQuery(this);
    m_example->SetSql(QStringLiteral("SELECT * FROM KX_INTO_ARCHIVE_SHOW_TABLE WHERE TEXT_FIELD1 = 'TEXT_FIELD1'"));
    DBGridShow = new TKXNDBGrid(this);
    DBGridShow->setObjectName(QStringLiteral("DBGridShow"));
    DBGridShow->SetDataSet(m_example);
    // The mark its rows are chosen by stays out of sight.
    TFieldsDataArray shown;
    for (int i = 1; i <= 12; ++i) {
        TFieldsData column;
        column.FieldName = QStringLiteral("TEXT_FIELD") + QString::number(i);
        // TEXT_FIELD1 gets -1 where every other column gets 12.
        column.DisplayWidth = i == 1 ? -1 : 12;
        shown << column;
    }
    TFieldsData note;
    note.FieldName = QStringLiteral("TEXT_NOTE");
    note.DisplayWidth = 12;
    DBGridShow->SetColumnDescription(shown << note);
    DBGridShow->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGridShow->horizontalHeader()->hide();
    // Opened only after the column descriptions are set, so the grid shows just the thirteen
    // listed columns.
    m_example->OpenQuery();

    auto *buttons = new TButtonRow(this);
    Button_ok = buttons->Add("Button_ok", QStringLiteral("开始导入"), [this] { Button_okClick(); });
    Button_Close = buttons->Add("Button_Close", QStringLiteral("关闭"), [this] { Button_CloseClick(); }, Qt::Key_F4);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(KXComboEdit1);
    Fields = new QVBoxLayout;
    layout->addLayout(Fields);
    layout->addWidget(DBGrid1, 1);
    layout->addWidget(DBGridShow, 1);
    layout->addLayout(buttons);
    // Starts with no sheet: the example grid shows and the sheet grid is hidden.
    showSheet(false);
}

TKXComboEdit *TExcelIntoBaseForm::NewChooser(const char *name)
{
    auto *edit = new TKXComboEdit(this);
    edit->setObjectName(QLatin1StringView(name));
    edit->setDirectInput(false);
    edit->setGlyphKind(gkEllipsis);
    return edit;
}

void TExcelIntoBaseForm::showSheet(bool open)
{
    m_open = open;
    m_model->SetSheet(open ? &m_sheet : nullptr);
    // Every column of the sheet 15 characters wide.
    const int width = DBGrid1->fontMetrics().horizontalAdvance(QLatin1Char('0')) * 15 + 8;
    for (int c = 0; c < m_model->columnCount(); ++c)
        DBGrid1->setColumnWidth(c, width);
    DBGrid1->setVisible(open);
    DBGridShow->setVisible(!open);
}

void TExcelIntoBaseForm::KXComboEdit1ButtonClick()
{
    // The file dialog opens in the folder of the file already chosen, or with no start folder when
    // the field is empty.
    const QString start = KXComboEdit1->text().isEmpty() ? QString() : QFileInfo(KXComboEdit1->text()).path();
    const QString file = Ui().chooseOpenFile(QStringLiteral("选择记录客户资料的Excel文件"), start, Workbook::kOpenFilter);
    if (file.isEmpty())
        return;
    KXComboEdit1->setText(file);
    openWorkbook(file);
}

void TExcelIntoBaseForm::openWorkbook(const QString &fileName)
{
    // The old sheet is hidden and dropped before reading, so after a failed read m_open stays
    // false.
    showSheet(false);
    m_sheet = TSheet();
    TWorkbookResult result;
    {
        TProgressScope progress(QStringLiteral("正在读取Excel文件....."));
        progress.StopPressed(); // paints the window before the reading starts
        result = Workbook::Read(fileName, progress);
    }
    if (!result.ok) {
        ShowInfo(result.message);
        KXComboEdit1->setFocus(Qt::OtherFocusReason);
        return;
    }
    m_sheet = std::move(result.sheet);
    showSheet(true);
}

void TExcelIntoBaseForm::Button_okClick()
{
    auto refuse = [this](const QString &message) {
        ShowInfo(message);
        KXComboEdit1->setFocus(Qt::OtherFocusReason);
    };
    // The checks run in this order: no file named, then an open sheet with no rows, then the
    // window's own check, and last a named file that never opened.
    if (KXComboEdit1->text().trimmed().isEmpty())
        return refuse(m_texts.noFile);
    if (m_open && m_sheet.rowCount() == 0)
        return refuse(m_texts.noRows);
    if (!MayRun())
        return;
    if (!m_open)
        return refuse(QStringLiteral("没有打开Excel文件"));

    const TImportMapping mapping = Mapping();
    const TFieldDefinitions definitions = Definitions();
    const TImportTarget target = Target(definitions);
    // The mapping window is deleted on return, so its Pairs() are read while it still lives,
    // before it goes out of scope below.
    const std::unique_ptr<TSelectExcelFieldForm> fields(NewFieldForm(mapping, definitions, target));
    if (ExecModal(fields.get()) != QDialog::Accepted) {
        // Cancelling the mapping closes this whole window with the result chosen by the subclass.
        done(MappingCancelled());
        return;
    }
    if (!AskYesNo(Question()))
        return;
    TImportResult result;
    {
        TProgressScope progress(QStringLiteral("正在导入数据....."), true);
        result = TExcelImport(m_sheet, fields->Pairs(), target).Run(progress);
    }
    // Stopped or Failed: the message is shown and the window stays open for another try.
    if (result.outcome != TImportResult::Done) {
        ShowInfo(result.message);
        return;
    }
    // The rows left out are listed in their own window before the closing message.
    if (!result.lines.isEmpty()) {
        TErrorMsgForm info(result.lines, QStringLiteral("Excel导入信息.txt"), this);
        ExecModal(&info);
    }
    // The subclass's follow-up runs only after a Done run, then the closing message shows, then
    // the window is accepted.
    AfterImport();
    ShowInfo(result.Closing(m_texts.done));
    accept();
}

void TExcelIntoBaseForm::Button_CloseClick() { reject(); }
