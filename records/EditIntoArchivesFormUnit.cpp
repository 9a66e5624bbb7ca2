/*
 * Fits the archive editor to intake rows: the copy command is hidden, and the OK button becomes
 * the verify command, enabled just when the add button is, checked again on each data-source state
 * change and on each show. Verifying hands the list, the register query and the numbering settings
 * to IntoArchive::VerifyCurrent.
 */
#include "records/EditIntoArchivesFormUnit.h"

#include "controls/KXDataSourceUnit.h"
#include "data/KXFun.h"

#include <QPushButton>

TEditIntoArchivesForm::TEditIntoArchivesForm(QWidget *owner) : TEditArchivesForm(owner)
{
    setObjectName(QStringLiteral("EditIntoArchivesForm"));
    // Not the register's editor: these rows are still in the intake.
    setWindowTitle(QStringLiteral("临时档案资料录入编辑窗口"));
    SetRightsKey(QStringLiteral("档案管理"), QStringLiteral("EXCEL资料导入管理"));
    Button_Copy->hide();
    button_ok->setText(QStringLiteral("审核[F3]"));
    connect(DS, &TKXDataSource::stateChanged, this, &TEditIntoArchivesForm::followAddButton);
}

void TEditIntoArchivesForm::showEvent(QShowEvent *event)
{
    TEditArchivesForm::showEvent(event);
    followAddButton();
}

void TEditIntoArchivesForm::followAddButton() { button_ok->setEnabled(Button_add->isEnabled()); }

// Goes straight to the base form's delete, passing over TEditArchivesForm's own.
void TEditIntoArchivesForm::button_deleteClick() { TKXBasePopEditShowForm::button_deleteClick(); }

void TEditIntoArchivesForm::button_okClick()
{
    TKXQuery *list = DataSet();
    // Without a list or a register query, or while the button is disabled, nothing is verified.
    if (!list || !QyInto || !button_ok->isEnabled())
        return;
    const IntoArchive::TVerifyResult result = IntoArchive::VerifyCurrent(*list, *QyInto, Definitions, AutoNumber);
    // When a Verified handler is set, it does all the reporting; otherwise the result is shown
    // here.
    if (Verified)
        Verified(result);
    else if (result.moved)
        ShowDone(IntoArchive::kVerifiedText);
    else if (!result.message.isEmpty())
        ShowInfo(result.message);
}
