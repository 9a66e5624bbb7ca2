/*
 * Chooses which archives of one top category to delete and closes with Accepted once the user
 * confirms. On the first program-made show it defers chooseAndList, which asks for the category,
 * loads its field definitions, resets the query fields, grid columns and find dialog from them,
 * runs the search and reopens the list. m_search starts as kNothing each time and only an accepted
 * search replaces it. DeleteCondition joins that search with the category condition, the same
 * condition the list was opened with.
 */
#include "maintenance/DeleteArchivesFormUnit.h"

#include "catalogue/SelectArchivesTypeRootFormUnit.h"
#include "controls/KXNDBGridUnit.h"
#include "controls/ModalUnit.h"
#include "data/KXFun.h"
#include "data/KXQueryUnit.h"
#include "data/SessionUnit.h"
#include "records/ArchiveRegisterLogic.h"
#include "records/SortChoiceUnit.h"
#include "search/FindFormDialogUnit.h"

#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

using namespace ArchiveRegister;

TDeleteArchivesForm::TDeleteArchivesForm(QWidget *owner) : TKXAppPopForm(owner)
{
    setObjectName(QStringLiteral("DeleteArchivesForm"));
    setWindowTitle(QStringLiteral("档案删除窗口"));
    Label24 = new QLabel(kLabelHead, this);
    Label24->setObjectName(QStringLiteral("Label24"));
    Body->addWidget(Label24);
    FindFormDialog = new TFindFormDialog(this);
    FindFormDialog->Caption = QStringLiteral("档案");
    FindFormDialog->TableName = kMasterTable;
    FindFormDialog->ColorOnFocus = FocusColor;
    FindFormDialog->Color = EditColor;
    FindFormDialog->ImeName = ImeName;
    // The window only picks and confirms: editing and printing are hidden and Ok becomes the
    // delete button.
    for (QPushButton *b : {button_add, button_edit, button_delete, button_save, button_cancel, Button_Print})
        b->hide();
    button_Ok->setText(QStringLiteral("删除"));
    button_close->setText(QStringLiteral("关闭"));
    resize(760, 480);
}

QString TDeleteArchivesForm::DeleteCondition() const
{
    return WhereCondition(m_search, CategoryCondition(m_topCode));
}

void TDeleteArchivesForm::showEvent(QShowEvent *event)
{
    TKXAppPopForm::showEvent(event);
    // m_opened limits the category question to the first show.
    if (!event->spontaneous() && !m_opened) {
        m_opened = true;
        // The category is asked once the window stands.
        QTimer::singleShot(0, this, &TDeleteArchivesForm::chooseAndList);
    }
}

void TDeleteArchivesForm::chooseAndList()
{
    TSelectArchivesTypeRootForm picker(this);
    picker.setWindowTitle(QStringLiteral("档案类别选择窗口"));
    // A picker accepted with an empty code counts as no choice.
    const bool chosen = ExecModal(&picker) == QDialog::Accepted && !picker.SelectedCode().isEmpty();
    m_topCode = chosen ? picker.SelectedCode() : QString();
    setWindowTitle((chosen ? picker.SelectedName() : QString()) + QStringLiteral("档案删除窗口"));
    // With no category the field definitions are empty, and the grid and find dialog are rebuilt
    // from them as well.
    m_definitions = chosen ? LoadFieldDefinitions(m_topCode, false) : TFieldDefinitions();
    Query->CloseQuery();
    Query->SetFieldsData(FieldList(m_definitions));
    DBGrid->SetColumnDescription(Query->FieldsData());
    FindFormDialog->SetFields(Query->FieldsData());

    QString description;
    m_search = kNothing;
    if (!chosen)
        ShowInfo(QStringLiteral("必须选择一个档案类别"));
    else if (QString condition; FindFormDialog->Search(&condition, &description))
        m_search = condition;
    // The description is empty when no search ran, leaving only the heading.
    Label24->setText(kLabelHead + description);
    // The sort is asked anew at each listing and appended after the condition.
    Query->SetSql(ListSql(DeleteCondition()) + AskSortClause(this, m_definitions, false));
    Query->OpenQuery();
}


// Find repeats the whole choice, category included.
void TDeleteArchivesForm::button_findClick() { chooseAndList(); }

void TDeleteArchivesForm::button_OkClick()
{
    if (!Query->IsActive() || Query->IsEmpty()) {
        ShowInfo(QStringLiteral("没有要被删除的档案记录"));
        return;
    }
    // An empty search condition asks about all archives; any other asks about the listed ones.
    const QString what = m_search.isEmpty() ? QStringLiteral("是否要删除全部档案资料") : QStringLiteral("是否要删除这些档案资料");
    if (AskYesNo(what + QStringLiteral("(包括档案电子文档资料、档案借阅资料,建议删除前先做个数据备份,"
                                       "在删除了不该删除的资料有用刚做的数据备份恢复)")))
        CloseWith(QDialog::Accepted);
}
