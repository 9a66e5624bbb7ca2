/*
 * The one-condition counterpart: Execute prepares and shows the form modally, and Condition reads
 * the piece it built.
 */
#include "search/FindSimpleDialogUnit.h"

#include "controls/ModalUnit.h"
#include "search/KXFindSimpleFormUnit.h"

TFindSimpleFormDialog::TFindSimpleFormDialog(QWidget *owner)
    : QObject(owner), m_form(new TKXFindSimpleForm(owner))
{
}

// QPointer turns this into a no-op if the owner destroyed the form first.
TFindSimpleFormDialog::~TFindSimpleFormDialog() { delete m_form; }

bool TFindSimpleFormDialog::Execute()
{
    m_form->Prepare(*this, m_form->CurrentField() == nullptr);
    return ExecModal(m_form) == QDialog::Accepted;
}

void TFindSimpleFormDialog::SetFields(const TFieldsDataArray &fields) { m_form->SetFields(fields); }

QString TFindSimpleFormDialog::Condition() const { return m_form->Condition(); }

TKXFindSimpleForm *TFindSimpleFormDialog::Form() const { return m_form; }
