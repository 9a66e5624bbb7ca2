/*
 * Wraps a TKXFindForm kept across searches: Execute prepares and shows it modally. The accessors
 * read the lines it holds afterwards, so they reflect the last accepted showing.
 */
#include "search/FindFormDialogUnit.h"

#include "controls/ModalUnit.h"
#include "search/KXFindFormUnit.h"

#include <QPushButton>

TFindFormDialog::TFindFormDialog(QWidget *owner) : QObject(owner), m_form(new TKXFindForm(owner)) {}

// The form is a child of the owner, not of this object; QPointer makes this delete do nothing once
// the owner has destroyed it.
TFindFormDialog::~TFindFormDialog() { delete m_form; }

bool TFindFormDialog::Execute()
{
    m_form->AllDataButton->setVisible(!TableName.isEmpty());
    m_form->Prepare(*this, true);
    return ExecModal(m_form) == QDialog::Accepted;
}

void TFindFormDialog::SetFields(const TFieldsDataArray &fields) { m_form->SetFieldList(fields); }

void TFindFormDialog::Clear() { m_form->Clear(); }

QStringList TFindFormDialog::Conditions() const { return m_form->Lines().Conditions(); }

QString TFindFormDialog::Description() const { return m_form->Lines().Description(); }

bool TFindFormDialog::IsAllData() const { return m_form->IsAllData(); }

bool TFindFormDialog::Search(QString *condition, QString *description)
{
    if (!Execute())
        return false;
    *condition = IsAllData() ? QString() : SearchCondition::WhereText(Conditions());
    *description = IsAllData() ? QString() : Description();
    return true;
}

TKXFindForm *TFindFormDialog::Form() const { return m_form; }
