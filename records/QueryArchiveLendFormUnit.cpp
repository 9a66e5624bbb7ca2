/*
 * Runs the query window for lendings. Each row is painted by its lending state, and the find
 * dialog offers a pick list for STATUS. LoadTopCategory gives the list the category's archive
 * number and name titles. The first search takes Preset when it is set. After that, every search
 * runs through the dialog, followed by a sort choice. The buttons open the archive of the current
 * lending, or that archive's items with adding and printing turned off.
 */
#include "records/QueryArchiveLendFormUnit.h"

#include "controls/KXNDBGridUnit.h"
#include "controls/ModalUnit.h"
#include "controls/SelectItemFormUnit.h"
#include "data/EngineUnit.h"
#include "data/KXFun.h"
#include "data/KXQueryUnit.h"
#include "data/SessionUnit.h"
#include "fields/FieldDefinitionLogic.h"
#include "lending/FindStatusFormUnit.h"
#include "lending/LendColoursUnit.h"
#include "lending/LendQueryLogic.h"
#include "printing/ListPrintUnit.h"
#include "records/ArchiveRegisterLogic.h"
#include "records/SelectArchivesDetailFormUnit.h"
#include "search/FindFormDialogUnit.h"

#include <QHBoxLayout>
#include <QPushButton>

TQueryArchiveLendForm::TQueryArchiveLendForm(QWidget *owner) : TCategoryQueryForm(owner, LendQuery::kNothing)
{
    setObjectName(QStringLiteral("QueryArchiveLendForm"));
    setWindowTitle(QStringLiteral("档案借阅记录查询管理窗口"));
    SetRightsKey(QStringLiteral("档案管理"), QStringLiteral("档案借阅记录查询管理"));
    DBGrid1->SetLayoutStore(QStringLiteral("SYS_QUERY_ARCHIVE_LEND_TABLE"), QStringLiteral("QueryArchiveLendForm"),
                            false);
    FindFormDialog->Caption = QStringLiteral("档案借阅");
    FindFormDialog->TableName = QStringLiteral("KX_ARCHIVE_LEND_TABLE");
    // STATUS is the only field given a chooser here.
    FindFormDialog->PopupWindow = [this](QString &value, QString &id, const QString &field) {
        if (field == QLatin1StringView("STATUS"))
            PickLendStatus(this, value, id, QStringLiteral("A"));
    };
    // The colour of each cell comes from the state of its row in Query.
    DBGrid1->OnApplyCellAttr = [this](const QModelIndex &index, const QString &, QStyleOptionViewItem &option) {
        PaintLendState(*Query, index.row(), option);
    };
    SpeedButton1 = new QPushButton(QStringLiteral("档案资料"), this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton2 = new QPushButton(DetailName, this);
    SpeedButton2->setObjectName(QStringLiteral("SpeedButton2"));
    ButtonRow->addWidget(SpeedButton1);
    ButtonRow->addWidget(SpeedButton2);
    connect(SpeedButton1, &QPushButton::clicked, this, &TQueryArchiveLendForm::SpeedButton1Click);
    connect(SpeedButton2, &QPushButton::clicked, this, &TQueryArchiveLendForm::SpeedButton2Click);
}

// The archive columns of the lending row, so both buttons act on the lent archive.
TRecordMaster TQueryArchiveLendForm::master() const
{
    return TRecordMaster(Query, QStringLiteral("ARCHIVE_RECORD_ID"), QStringLiteral("ARCHIVE_ID"),
                         QStringLiteral("ARCHIVE_NAME"));
}

void TQueryArchiveLendForm::SpeedButton1Click()
{
    if (master().IsEmpty()) {
        ShowInfo(QStringLiteral("没有档案借阅记录,不能显示档案资料"));
        return;
    }
    ShowRowArchive(SpeedButton1);
}

void TQueryArchiveLendForm::SpeedButton2Click()
{
    if (master().IsEmpty()) {
        ShowInfo(QStringLiteral("没有档案记录不能有档案的") + DetailName);
        return;
    }
    // The items window gets a copy of Rights with Add and Print cleared, and its OK button hidden.
    WhileDisabled(SpeedButton2, [this] {
        TSelectArchivesDetailForm items(this);
        items.Master = master();
        items.TopCode = m_topCode;
        items.NumberTitle = m_numberTitle;
        items.NameTitle = m_nameTitle;
        // Items are looked at here: no adding, no printing, no settings.
        TRightSet rights = Rights;
        rights.Add = rights.Print = false;
        items.SetGivenRights(rights);
        items.button_Ok->hide();
        ExecModal(&items);
    });
}

// Archive definitions give the titles, falling back to "档案编号" and "档案名称". The dialog's field list
// is replaced on every category change.
void TQueryArchiveLendForm::LoadTopCategory()
{
    const TFieldDefinitions definitions = LoadFieldDefinitions(m_topCode, false);
    m_numberTitle = ArchiveRegister::TitleOf(definitions, QStringLiteral("ARCHIVE_ID"), QStringLiteral("档案编号"));
    m_nameTitle = ArchiveRegister::TitleOf(definitions, QStringLiteral("ARCHIVE_NAME"), QStringLiteral("档案名称"));
    Query->CloseQuery();
    Query->SetFieldsData(LendQuery::FieldList(m_numberTitle, m_nameTitle));
    DBGrid1->SetColumnDescription(Query->FieldsData());
    FindFormDialog->SetFields(Query->FieldsData());
}

bool TQueryArchiveLendForm::InitialSearch(QString *condition, QString *label)
{
    // A preset condition counts as found without asking.
    bool found = true;
    if (!Preset.isEmpty()) {
        *condition = Preset;
        *label = LendQuery::OverdueLabel(Engine::ParseDate(WorkDate));
        // Only the first showing; a later search replaces it.
        Preset.clear();
    } else {
        found = RunSearch(condition, label);
    }
    // The sort dialog opens after either path, even when the search dialog was closed.
    SetSort(askSort());
    return found;
}

QString TQueryArchiveLendForm::ListSql(const QString &search, const QString &category) const
{
    return LendQuery::ListSql(search, category);
}

// When the dialog is closed, the current SortClause() is returned, so SetSort leaves the order as
// it was.
QString TQueryArchiveLendForm::askSort()
{
    TSelectItemForm dialog(this);
    dialog.setWindowTitle(QStringLiteral("排序选择窗口"));
    dialog.SetItems(LendQuery::SortCaptions(m_numberTitle, m_nameTitle));
    dialog.SetItemIndex(0);
    if (ExecModal(&dialog) != QDialog::Accepted)
        return SortClause();
    return LendQuery::SortClause(dialog.Choice());
}

// A search that is not run leaves both the list and the sort untouched. The sort is set before
// SetSearch, so the new list opens in that order.
void TQueryArchiveLendForm::button_findClick()
{
    QString condition, label;
    if (!RunSearch(&condition, &label))
        return;
    SetSort(askSort());
    SetSearch(condition, label);
}

void TQueryArchiveLendForm::button_printClick()
{
    if (!Query->IsActive())
        return;
    // Templates belong to a first-level category; a list over every category has none.
    if (m_topCode.isEmpty()) {
        ShowInfo(QStringLiteral("必须选择一个档案类别节点"));
        return;
    }
    DBGrid1->setEnabled(false);
    ListPrint::LendQuery(this, Query, m_topCode, m_numberTitle, m_nameTitle);
    DBGrid1->setEnabled(true);
}
