/*
 * A read-only window for browsing the operation log. The constructor lays out filter edits, an
 * action combo, a query button, a summary label, the grid and a change memo in Panel1, and it
 * binds the grid to the inherited Query. Button_QueryClick checks the dates and
 * OperationLogQuery's refusal, then reopens Query with the SQL built from the filter. The first
 * non-spontaneous show runs it once. showChanges follows Query's current record into the memo, and
 * only IsSystemUser may print.
 */
#include "users/OperationLogFormUnit.h"

#include "controls/KXNDBGridUnit.h"
#include "data/EngineUnit.h"
#include "data/KXFun.h"
#include "data/KXQueryUnit.h"
#include "data/SessionUnit.h"
#include "printing/ListPrintUnit.h"
#include "users/OperationLogLogic.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QLineEdit *Edit(QWidget *parent, const char *name, int width)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1StringView(name));
    edit->setFixedWidth(width);
    return edit;
}

} // namespace

TOperationLogForm::TOperationLogForm(QWidget *owner) : TKXDForm(owner)
{
    setObjectName(QStringLiteral("OperationLogForm"));
    setWindowTitle(QStringLiteral("操作日志查询窗口"));
    // Nothing here changes the log; only the administrator exports it.
    TRightSet rights;
    rights.Browse = true;
    rights.Print = IsSystemUser;
    SetGivenRights(rights);
    // Only the find and print buttons are left visible.
    for (QToolButton *button : {button_add, button_edit, button_delete, button_save, button_cancel, button_check})
        SetButtonVisible(button, false);

    auto *layout = new QVBoxLayout(Panel1);
    auto *filterPanel = new QWidget(Panel1);
    auto *filters = new QHBoxLayout(filterPanel);
    filters->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(filterPanel);
    Edit_User = Edit(filterPanel, "Edit_User", 90);
    Edit_From = Edit(filterPanel, "Edit_From", 90);
    Edit_To = Edit(filterPanel, "Edit_To", 90);
    Edit_ArchiveId = Edit(filterPanel, "Edit_ArchiveId", 120);
    Combo_Action = new QComboBox(filterPanel);
    Combo_Action->setObjectName(QStringLiteral("Combo_Action"));
    Combo_Action->addItems(OperationLogQuery::ActionKinds());
    const QList<QPair<QString, QWidget *>> row{{QStringLiteral("用户"), Edit_User},
                                                {QStringLiteral("日期从"), Edit_From},
                                                {QStringLiteral("到"), Edit_To},
                                                {QStringLiteral("操作"), Combo_Action},
                                                {QStringLiteral("档案编号"), Edit_ArchiveId}};
    for (const auto &[caption, control] : row) {
        filters->addWidget(new QLabel(caption, filterPanel));
        filters->addWidget(control);
    }
    Button_Query = NewCommandButton(filterPanel, "Button_Query", QStringLiteral("查询"), 0, [this] { Button_QueryClick(); });
    filters->addStretch();
    Label_Filter = new QLabel(Panel1);
    Label_Filter->setObjectName(QStringLiteral("Label_Filter"));
    layout->addWidget(Label_Filter);
    DBGrid1 = new TKXNDBGrid(Panel1);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    // The grid takes three parts of the height to the memo's one.
    layout->addWidget(DBGrid1, 3);
    Memo_Changes = new QPlainTextEdit(Panel1);
    Memo_Changes->setObjectName(QStringLiteral("Memo_Changes"));
    Memo_Changes->setReadOnly(true);
    layout->addWidget(Memo_Changes, 1);

    // The fields must be set before the grid copies its column description from them.
    Query->SetFieldsData(OperationLogQuery::FieldList());
    DBGrid1->SetColumnDescription(Query->FieldsData());
    DBGrid1->SetDataSet(Query);
    // Every move to another record refreshes the memo with that record's changes.
    connect(Query, &TKXQuery::recordChanged, this, &TOperationLogForm::showChanges);
    connect(Edit_ArchiveId, &QLineEdit::returnPressed, this, &TOperationLogForm::Button_QueryClick);
}

void TOperationLogForm::showEvent(QShowEvent *event)
{
    TKXDForm::showEvent(event);
    // m_opened makes the automatic query run only on the first show that the program itself
    // triggers. Shows raised by the window system are skipped.
    if (!m_opened && !event->spontaneous()) {
        m_opened = true;
        Button_QueryClick();
    }
}

void TOperationLogForm::Button_QueryClick()
{
    OperationLogQuery::TFilter filter;
    filter.user = Edit_User->text();
    // A blank date edit is skipped and leaves its date unset. An unparsable one stops the query,
    // with Query left as it was, and puts focus on that edit.
    for (const auto &[edit, date] : {std::pair{Edit_From, &filter.from}, std::pair{Edit_To, &filter.to}}) {
        if (edit->text().trimmed().isEmpty())
            continue;
        *date = Engine::ParseDate(edit->text());
        if (!date->isValid()) {
            ShowInfo(QStringLiteral("日期格式错误,正确的日期如: 2024-01-31"));
            edit->setFocus();
            return;
        }
    }
    filter.action = Combo_Action->currentText();
    filter.archiveId = Edit_ArchiveId->text();
    filter.archiveRecordId = ArchiveRecordId;
    // A non-empty refusal from OperationLogQuery is shown instead of running the query.
    if (const QString refusal = OperationLogQuery::Refusal(filter); !refusal.isEmpty()) {
        ShowInfo(refusal);
        return;
    }
    // The query is closed before its SQL is replaced, then reopened.
    Query->CloseQuery();
    Query->SetSql(OperationLogQuery::ListSql(filter));
    Query->OpenQuery();
    // The summary is the filter's description followed by the count, for example "  共 12 条" for 12
    // records.
    Label_Filter->setText(OperationLogQuery::Describe(filter) + QStringLiteral("  共 ")
                          + QString::number(Query->RecordCount()) + QStringLiteral(" 条"));
    // Called here because reopening the query need not move to another record.
    showChanges();
}

void TOperationLogForm::button_findClick() { Button_QueryClick(); }

void TOperationLogForm::button_printClick()
{
    // The same IsSystemUser test that set rights.Print in the constructor, repeated here for the
    // print button.
    if (!IsSystemUser) {
        ShowInfo(QStringLiteral("只有系统管理员才能打印或导出操作日志"));
        return;
    }
    ListPrint::OperationLogList(this, Query);
}

void TOperationLogForm::showChanges()
{
    // The memo is cleared when the query is closed or has no rows, so stale changes never stay
    // shown.
    Memo_Changes->setPlainText(Query->IsActive() && !Query->IsEmpty() ? Query->FieldText(QStringLiteral("LOG_CHANGES"))
                                                                      : QString());
}
