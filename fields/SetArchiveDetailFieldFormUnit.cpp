#include "fields/SetArchiveDetailFieldFormUnit.h"

#include "controls/ModalUnit.h"
#include "fields/SelectArchiveDetailFieldFormUnit.h"
#include "fields/SetTitleNameFormUnit.h"

#include <QHBoxLayout>
#include <QPushButton>

TSetArchiveDetailFieldForm::TSetArchiveDetailFieldForm(const QString &rootCode, QWidget *parent)
    : TSetArchiveFieldForm(rootCode, true, parent)
{
    setObjectName(QStringLiteral("SetArchiveDetailFieldForm"));
    BitBtn1 = new QPushButton(QStringLiteral("修改标题"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setAutoDefault(false);
    m_buttons->insertWidget(m_buttons->count() - 1, BitBtn1);
    connect(BitBtn1, &QPushButton::clicked, this, &TSetArchiveDetailFieldForm::BitBtn1Click);
}

bool TSetArchiveDetailFieldForm::ShowFor(QWidget *owner, const QString &rootCode)
{
    if (!MayOpen(rootCode))
        return false;
    TSetArchiveDetailFieldForm form(rootCode.left(3), owner);
    ExecModal(&form);
    return form.Changed();
}

void TSetArchiveDetailFieldForm::BitBtn1Click()
{
    TSetTitleNameForm form(this);
    ExecModal(&form);
}

TSelectArchiveFieldForm *TSetArchiveDetailFieldForm::CreateSlotForm(int slot, const TFieldDefinition &current)
{
    return new TSelectArchiveDetailFieldForm(rootCode(), slot, current, this);
}
