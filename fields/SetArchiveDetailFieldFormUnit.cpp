/*
 * The item-definition variant of the field setting window. It passes detail = true to the base,
 * adds "修改标题" before the close button, and makes each slot open the item variant of the slot
 * dialog.
 */
#include "fields/SetArchiveDetailFieldFormUnit.h"

#include "controls/ButtonRowUnit.h"
#include "controls/ModalUnit.h"
#include "fields/SelectArchiveDetailFieldFormUnit.h"
#include "fields/SetTitleNameFormUnit.h"

#include <QPushButton>

TSetArchiveDetailFieldForm::TSetArchiveDetailFieldForm(const QString &rootCode, QWidget *parent)
    : TSetArchiveFieldForm(rootCode, true, parent)
{
    setObjectName(QStringLiteral("SetArchiveDetailFieldForm"));
    BitBtn1 = m_buttons->AddBefore(button_close, "BitBtn1", QStringLiteral("修改标题"), [this] { BitBtn1Click(); });
}

bool TSetArchiveDetailFieldForm::ShowFor(QWidget *owner, const QString &rootCode)
{
    if (!MayOpen(rootCode))
        return false;
    // As in the base, only the first three characters of the code are kept, for example "00105"
    // becomes "001".
    TSetArchiveDetailFieldForm form(rootCode.left(3), owner);
    ExecModal(&form);
    return form.Changed();
}

void TSetArchiveDetailFieldForm::BitBtn1Click()
{
    // The title dialog's result is ignored and does not set Changed.
    TSetTitleNameForm form(this);
    ExecModal(&form);
}

TSelectArchiveFieldForm *TSetArchiveDetailFieldForm::CreateSlotForm(int slot, const TFieldDefinition &current)
{
    return new TSelectArchiveDetailFieldForm(rootCode(), slot, current, this);
}
