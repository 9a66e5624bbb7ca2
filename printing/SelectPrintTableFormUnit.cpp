/*
 * A dialog that lists the templates of one print request as radio buttons and acts on the checked
 * one. On a show that the program triggers, it loads the whole-page setting and the template list.
 * Each action goes through chosen(), which maps the checked title back to a row through
 * PrintTables::Locate. Print and preview load that template, with the request's fields, into a
 * TReportRunTime. Add and change open TCreportForm modally, and both of them, like delete, rebuild
 * the buttons, m_rows and m_group through loadTemplates afterwards.
 */
#include "printing/SelectPrintTableFormUnit.h"

#include "controls/ModalUnit.h"
#include "data/EngineUnit.h"
#include "data/KXFun.h"
#include "data/SettingNamesUnit.h"
#include "printing/CreportFormUnit.h"
#include "printing/ReportExcelUnit.h"
#include "printing/ReportRunTimeUnit.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {
// At most this many titles get a radio button; rows after them stay in m_rows but cannot be
// chosen.
constexpr int kShownTitles = 8;
} // namespace

TSelectPrintTableForm::TSelectPrintTableForm(const TPrintRequest &request, QWidget *owner)
    : QDialog(owner), m_request(request)
{
    setObjectName(QStringLiteral("SelectPrintTableForm"));
    setWindowTitle(QStringLiteral("打印报表选择窗口"));
    RadioGroup = new QGroupBox(m_request.KindCaption, this);
    RadioGroup->setObjectName(QStringLiteral("RadioGroup"));
    RadioGroup->setMinimumSize(300, 240);
    m_options = new QVBoxLayout(RadioGroup);
    m_options->addStretch();
    m_group = new QButtonGroup(this);

    // setAutoDefault(false) keeps a focused button from becoming the dialog's default for Enter. A
    // null handler leaves the button unconnected, as with Close, which is wired to reject just
    // below.
    auto button = [this](const char *name, const QString &caption, void (TSelectPrintTableForm::*handler)()) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QLatin1StringView(name));
        b->setAutoDefault(false);
        if (handler)
            connect(b, &QPushButton::clicked, this, handler);
        return b;
    };
    Button_Print = button("Button_Print", QStringLiteral("打印[F11]"), &TSelectPrintTableForm::Button_PrintClick);
    Button_Pre = button("Button_Pre", QStringLiteral("打印预览"), &TSelectPrintTableForm::Button_PreClick);
    button_Add = button("button_Add", QStringLiteral("新增报表"), &TSelectPrintTableForm::button_AddClick);
    button_Edit = button("button_Edit", QStringLiteral("修改报表"), &TSelectPrintTableForm::button_EditClick);
    Button_Delete = button("Button_Delete", QStringLiteral("删除报表"), &TSelectPrintTableForm::Button_DeleteClick);
    Button_Excel = button("Button_Excel", QStringLiteral("导到Excel"), &TSelectPrintTableForm::Button_ExcelClick);
    // A list without an export has its close button in this place.
    Button_Excel->setVisible(m_request.Excel.has_value());
    Button_Close = button("Button_Close", QStringLiteral("关闭[F12]"), nullptr);
    connect(Button_Close, &QPushButton::clicked, this, &QDialog::reject);
    CheckBox1 = new QCheckBox(QStringLiteral("不满整页按整页打印"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));

    auto *buttons = new QVBoxLayout;
    for (QPushButton *b : {Button_Print, Button_Pre, button_Add, button_Edit, Button_Delete, Button_Excel, Button_Close})
        buttons->addWidget(b);
    buttons->addStretch();
    auto *layout = new QGridLayout(this);
    layout->addWidget(RadioGroup, 0, 0);
    layout->addLayout(buttons, 0, 1);
    layout->addWidget(CheckBox1, 1, 0, 1, 2);
    // With a fixed size constraint, the dialog takes its contents' size hint each time radio
    // buttons are added or removed.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // F11 and F12 work from anywhere in the dialog, not only from the buttons.
    new QShortcut(QKeySequence(Qt::Key_F11), this, [this] { Button_PrintClick(); });
    new QShortcut(QKeySequence(Qt::Key_F12), this, [this] { reject(); });
}

void TSelectPrintTableForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example when the window is
    // restored, so only a show that the program triggers reloads the setting and the list.
    if (event->spontaneous())
        return;
    CheckBox1->setChecked(IsSettingYes(SettingName::WholePage));
    // UniqueConnection keeps repeated shows from connecting the handler again, which would
    // otherwise save the setting once more per click for each show.
    connect(CheckBox1, &QCheckBox::clicked, this, &TSelectPrintTableForm::CheckBox1Click, Qt::UniqueConnection);
    // Without an index nothing is listed; the buttons stay, and chosen() then reports that there
    // are no templates.
    if (m_request.Index.isEmpty()) {
        ShowInfo(QStringLiteral("没有GPRINT_INDEX"));
        return;
    }
    loadTemplates();
}

void TSelectPrintTableForm::loadTemplates()
{
    // Each old option leaves the group and is deleted, which also takes it out of the layout.
    for (QAbstractButton *b : m_group->buttons()) {
        m_group->removeButton(b);
        delete b;
    }
    try {
        m_rows = PrintTables::List(m_request.Index);
    } catch (const EDBEngineError &) {
        m_rows.clear();
        ShowInfo(QStringLiteral("数据库操作过程发生错误"));
    }
    for (int i = 0; i < m_rows.size() && i < kShownTitles; ++i) {
        auto *option = new QRadioButton(m_rows[i].Name, RadioGroup);
        option->setObjectName(QStringLiteral("RadioButton") + QString::number(i + 1));
        // The button's id is its row index, so SetItemIndex(i) checks the i-th title.
        m_group->addButton(option, i);
        // Inserting at position i keeps the options in list order, ahead of the stretch added in
        // the constructor.
        m_options->insertWidget(i, option);
    }
    // Checks the first option; with an empty list nothing is checked.
    SetItemIndex(0);
}

QStringList TSelectPrintTableForm::Titles() const
{
    QStringList titles;
    for (QAbstractButton *b : m_group->buttons())
        titles << b->text();
    return titles;
}

void TSelectPrintTableForm::SetItemIndex(int index)
{
    // An index with no shown button is ignored.
    if (QAbstractButton *b = m_group->button(index))
        b->setChecked(true);
}

std::optional<TPrintTemplateRow> TSelectPrintTableForm::chosen(TAction action)
{
    // Each table is indexed by TAction's order: Print, Preview, Change, Delete.
    static const QString noRows[] = {QStringLiteral("没有报表模版记录,不能修改报表模版"),
                                     QStringLiteral("没有报表模版记录,不能预览报表"),
                                     QStringLiteral("没有报表模版记录,不能修改报表模版"),
                                     QStringLiteral("没有报表模版记录,不能删除报表模版")};
    static const QString noChoice[] = {QStringLiteral("请选择要打印的报表模版"), QStringLiteral("请选择要预览的报表模版"),
                                       QStringLiteral("请选择要修改的报表模版"), QStringLiteral("请选择要删除的报表模版")};
    static const QString notFound[] = {QStringLiteral("没有找到报表模版,不能打印报表"),
                                       QStringLiteral("没有找到报表模版,不能预览报表"),
                                       QStringLiteral("没有找到报表模版,不能修改报表模版"),
                                       QStringLiteral("没有找到报表模版,不能删除报表模版")};
    const int a = int(action);
    // Emptiness is judged by the shown buttons, not by m_rows.
    if (m_group->buttons().isEmpty()) {
        ShowInfo(noRows[a]);
        return std::nullopt;
    }
    QAbstractButton *checked = m_group->checkedButton();
    if (!checked) {
        ShowInfo(noChoice[a]);
        return std::nullopt;
    }
    std::optional<TPrintTemplateRow> row;
    try {
        // The row is looked up again by its title, so a title that no longer matches a row, or a
        // database error, ends in the notFound message.
        row = PrintTables::Locate(m_request.Index, checked->text());
    } catch (const EDBEngineError &) {
        row.reset();
    }
    if (!row)
        ShowInfo(notFound[a]);
    return row;
}

bool TSelectPrintTableForm::prepare(TReportRunTime &runtime, const TPrintTemplateRow &row)
{
    // The print field list is chosen by the template's type; null means the request has none for
    // that type.
    const TPrintFieldsArray *fields = m_request.FieldsFor(row.Type);
    if (!fields) {
        ShowInfo(QStringLiteral("没有打印字段列表"));
        return false;
    }
    // The content is read from the request's storage by the template's id; when Ok is false, the
    // Message says why.
    const PrintTables::TContent content = PrintTables::LoadContent(m_request.Storage, row.Id);
    if (!content.Ok) {
        ShowInfo(content.Message);
        return false;
    }
    // A failed Load returns here without a message of this form's own.
    if (!runtime.Load(m_request, *fields, content.Bytes))
        return false;
    // The check box is read at the time of printing, so a change made just before it counts.
    runtime.AddSpace = CheckBox1->isChecked();
    return true;
}

void TSelectPrintTableForm::printOrPreview(TAction action)
{
    const std::optional<TPrintTemplateRow> row = chosen(action);
    if (!row)
        return;
    // Previews and PDF copies need no printer; only printing does.
    if (action == TAction::Print && !TReportRunTime::HasPrinter()) {
        ShowInfo(QStringLiteral("未安装打印机"));
        return;
    }
    TReportRunTime runtime;
    if (!prepare(runtime, *row))
        return;
    if (action == TAction::Print)
        runtime.Print(false, this);
    else if (m_request.Excel)
        runtime.PrintPreview(this, [this] { Button_ExcelClick(); });
    else
        runtime.PrintPreview(this);
}

void TSelectPrintTableForm::Button_ExcelClick()
{
    // Without an export nothing happens; the button is hidden in that case.
    if (m_request.Excel)
        ExportReportRows(*m_request.Excel, m_request.ExcelRows);
}

void TSelectPrintTableForm::Button_PrintClick() { printOrPreview(TAction::Print); }
void TSelectPrintTableForm::Button_PreClick() { printOrPreview(TAction::Preview); }

void TSelectPrintTableForm::openDesigner(const std::optional<TPrintTemplateRow> &row)
{
    // The designer lives on the stack for the length of its modal run.
    TCreportForm designer(m_request, this);
    // When changing a template that fails to open, the designer is never shown; adding passes no
    // row and opens an empty designer.
    if (row && !designer.OpenTemplate(*row))
        return;
    ExecModal(&designer);
    // The list is reloaded after the designer closes, since the designer may have saved a
    // template.
    loadTemplates();
}

void TSelectPrintTableForm::button_AddClick()
{
    // The count is taken from m_rows, which includes rows that have no radio button.
    if (m_rows.size() >= PrintTables::kMaxTemplates) {
        ShowInfo(QStringLiteral("不能超过10个报表"));
        return;
    }
    openDesigner(std::nullopt);
}

void TSelectPrintTableForm::button_EditClick()
{
    if (const std::optional<TPrintTemplateRow> row = chosen(TAction::Change))
        openDesigner(row);
}

void TSelectPrintTableForm::Button_DeleteClick()
{
    const std::optional<TPrintTemplateRow> row = chosen(TAction::Delete);
    if (!row || !AskYesNo(QStringLiteral("请确认是否删除")))
        return;
    // The template is deleted by index and title, as chosen() located it, and the list is reloaded
    // even after a failure.
    if (!PrintTables::DeleteByName(m_request.Index, row->Name))
        ShowInfo(QStringLiteral("报表模板删除过程发生错误"));
    loadTemplates();
}

void TSelectPrintTableForm::CheckBox1Click()
{
    // The setting is stored as "是" or "否", and showEvent reads it back with IsSettingYes.
    SaveSetting(SettingName::WholePage, CheckBox1->isChecked() ? QStringLiteral("是") : QStringLiteral("否"));
}
