/*
 * Runs the query window for items. Each first-level category loads its item field definitions,
 * titles and list columns. Before every search the user picks a mode: 1 searches by the items' own
 * fields, and 2 by the fields of their archives. The find dialog is given the matching field list.
 * Archive definitions are loaded only when mode 2 needs them, and are kept per top category in
 * m_archivesFor. The three buttons act on the current row through master().
 */
#include "records/QueryArchiveDetailFormUnit.h"

#include "controls/KXNDBGridUnit.h"
#include "controls/ModalUnit.h"
#include "controls/SelectItemFormUnit.h"
#include "data/KXFun.h"
#include "data/KXQueryUnit.h"
#include "data/SessionUnit.h"
#include "fields/PickListLogic.h"
#include "printing/ListPrintUnit.h"
#include "records/ArchiveDetailLogic.h"
#include "records/ArchiveRegisterLogic.h"
#include "records/DetailQueryLogic.h"
#include "records/SelectAttachmentFormUnit.h"
#include "records/SortChoiceUnit.h"
#include "search/FindFormDialogUnit.h"
#include "search/SelectFormUnit.h"

#include <QHBoxLayout>
#include <QPushButton>

TQueryArchiveDetailForm::TQueryArchiveDetailForm(QWidget *owner) : TCategoryQueryForm(owner, DetailQuery::kNothing)
{
    setObjectName(QStringLiteral("QueryArchiveDetailForm"));
    setWindowTitle(DetailName + QStringLiteral("查询窗口"));
    SetRightsKey(QStringLiteral("档案管理"), DetailName + QStringLiteral("查询管理"));
    DBGrid1->SetLayoutStore(QStringLiteral("SYS_QUERY_ARCHIVE_DETAIL_TABLE"), QStringLiteral("QueryArchiveDetailForm"),
                            true);
    FindFormDialog->Caption = DetailName;
    FindFormDialog->TableName = DetailQuery::kSearchTable;
    // Fields without a pick list open nothing. A DETAIL_ prefix takes the title from the item
    // definitions, and any other field takes it from the archive definitions, with the field name
    // passed as the default title.
    FindFormDialog->PopupWindow = [this](QString &value, QString &id, const QString &field) {
        if (!PickList::ForColumn(field))
            return;
        const bool item = field.startsWith(QLatin1StringView("DETAIL_"));
        const QString title = ArchiveRegister::TitleOf(item ? m_items : m_archives, field, field);
        PickList::Lookup(field, value, id, title, m_topCode, SelectValue);
    };
    SpeedButton1 = new QPushButton(QStringLiteral("档案资料"), this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton2 = new QPushButton(QStringLiteral("电子文档资料"), this);
    SpeedButton2->setObjectName(QStringLiteral("SpeedButton2"));
    SpeedButton3 = new QPushButton(QStringLiteral("图片资料"), this);
    SpeedButton3->setObjectName(QStringLiteral("SpeedButton3"));
    for (QPushButton *b : {SpeedButton1, SpeedButton2, SpeedButton3})
        ButtonRow->addWidget(b);
    connect(SpeedButton1, &QPushButton::clicked, this, &TQueryArchiveDetailForm::SpeedButton1Click);
    connect(SpeedButton2, &QPushButton::clicked, this, &TQueryArchiveDetailForm::SpeedButton2Click);
    connect(SpeedButton3, &QPushButton::clicked, this, &TQueryArchiveDetailForm::SpeedButton3Click);
}

void TQueryArchiveDetailForm::showEvent(QShowEvent *event)
{
    TCategoryQueryForm::showEvent(event);
    // The files and pictures buttons follow Rights.Currency, which is read again at each showing,
    // after the base class has handled the show.
    SpeedButton2->setEnabled(Rights.Currency);
    SpeedButton3->setEnabled(Rights.Currency);
}

// Definitions are made sure to be stored before they are loaded. The query is closed before its
// field list changes, and the columns are aliased "A".
void TQueryArchiveDetailForm::LoadTopCategory()
{
    FieldDefinitions::EnsureStored(m_topCode, true);
    m_items = LoadFieldDefinitions(m_topCode, true);
    m_numberTitle = ArchiveRegister::TitleOf(m_items, QStringLiteral("DETAIL_ARCHIVE_ID"), DetailName + QStringLiteral("编号"));
    m_nameTitle = ArchiveRegister::TitleOf(m_items, QStringLiteral("DETAIL_ARCHIVE_NAME"), DetailName + QStringLiteral("名称"));
    Query->CloseQuery();
    Query->SetFieldsData(DetailQuery::WithAlias(ArchiveDetail::FieldList(m_items), QStringLiteral("A")));
    DBGrid1->SetFormName(m_topCode);
    DBGrid1->SetColumnDescription(Query->FieldsData());
    // The mode stays; only its fields are those of the new category.
    if (m_mode == 1)
        FindFormDialog->SetFields(Query->FieldsData());
    else if (m_mode == 2)
        useArchiveFields();
}

// Only an accepted dialog with Choice() 1 gives mode 1. Any other choice, or closing the dialog,
// goes to the archive fields.
void TQueryArchiveDetailForm::chooseMode()
{
    TSelectItemForm dialog(this);
    dialog.setWindowTitle(QStringLiteral("操作选择"));
    dialog.SetItems({QStringLiteral("按") + DetailName + QStringLiteral("查找"), QStringLiteral("按档案资料查找")});
    dialog.SetItemIndex(0);
    const bool byItems = ExecModal(&dialog) == QDialog::Accepted && dialog.Choice() == 1;
    if (byItems) {
        // The item fields are sent only on a switch into mode 1. While mode 1 stays,
        // LoadTopCategory keeps the dialog's fields current.
        if (m_mode != 1)
            FindFormDialog->SetFields(Query->FieldsData());
        m_mode = 1;
        return;
    }
    useArchiveFields();
}

void TQueryArchiveDetailForm::useArchiveFields()
{
    // Archive definitions are reloaded only for a top category other than the one they were built
    // for. The dialog's list is replaced on entering mode 2, or when it was rebuilt.
    const bool rebuilt = m_archivesFor != m_topCode;
    if (rebuilt) {
        FieldDefinitions::EnsureStored(m_topCode, false);
        m_archives = LoadFieldDefinitions(m_topCode, false);
        m_archivesFor = m_topCode;
    }
    if (m_mode != 2 || rebuilt)
        FindFormDialog->SetFields(DetailQuery::ArchiveFields(m_archives));
    m_mode = 2;
}

// The mode is chosen first, so the base search already uses the right field list.
bool TQueryArchiveDetailForm::InitialSearch(QString *condition, QString *label)
{
    chooseMode();
    return TCategoryQueryForm::InitialSearch(condition, label);
}

QString TQueryArchiveDetailForm::ListSql(const QString &search, const QString &category) const
{
    return DetailQuery::ListSql(search, category);
}

QString TQueryArchiveDetailForm::SortWhenNone() { return AskSortClause(this, m_items, true); }

// The sort is cleared before searching. When no search is run, the list is refreshed instead,
// under the cleared sort.
void TQueryArchiveDetailForm::button_findClick()
{
    chooseMode();
    QString condition, label;
    SetSort({});
    if (RunSearch(&condition, &label))
        SetSearch(condition, label);
    else
        RefreshList();
}

// The grid is disabled while printing and enabled again afterwards. An inactive query prints
// nothing.
void TQueryArchiveDetailForm::button_printClick()
{
    if (!Query->IsActive())
        return;
    DBGrid1->setEnabled(false);
    ListPrint::DetailQuery(this, Query, m_topCode);
    DBGrid1->setEnabled(true);
}

TRecordMaster TQueryArchiveDetailForm::master() const
{
    return TRecordMaster(Query, QStringLiteral("DETAIL_RECORD_ID"), QStringLiteral("DETAIL_ARCHIVE_ID"),
                         QStringLiteral("DETAIL_ARCHIVE_NAME"));
}

// Returns true after showing the message when the list has no current row, so callers stop.
bool TQueryArchiveDetailForm::refuseEmpty(const QString &message) const
{
    if (!master().IsEmpty())
        return false;
    ShowInfo(message);
    return true;
}

void TQueryArchiveDetailForm::SpeedButton1Click()
{
    if (refuseEmpty(QStringLiteral("没有") + DetailName + QStringLiteral(",不能显示档案资料")))
        return;
    ShowRowArchive(SpeedButton1);
}

// WhileDisabled keeps the button disabled while the attachment window is open. The message names
// files or pictures to match the button.
void TQueryArchiveDetailForm::openAttachments(QPushButton *button, bool pictures)
{
    const QString what = pictures ? QStringLiteral("图片资料") : QStringLiteral("电子文档");
    if (refuseEmpty(QStringLiteral("没有") + DetailName + QStringLiteral(",不能有") + DetailName + what))
        return;
    WhileDisabled(button, [this, pictures] {
        ShowAttachments(this, {TAttachmentOwner::Item, pictures ? TAttachmentType::Picture : TAttachmentType::File},
                        {master(), m_numberTitle, m_nameTitle, false});
    });
}

void TQueryArchiveDetailForm::SpeedButton2Click() { openAttachments(SpeedButton2, false); }
void TQueryArchiveDetailForm::SpeedButton3Click() { openAttachments(SpeedButton3, true); }
