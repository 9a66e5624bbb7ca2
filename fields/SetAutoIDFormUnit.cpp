/*
 * Edits the numbering scheme. The constructor builds five check boxes and one radio button per
 * scope caption, then loads TNumberingScheme and shows its flags and scope. OK builds a new scheme
 * from the controls, saves it and accepts; closing the dialog without OK saves nothing.
 */
#include "fields/SetAutoIDFormUnit.h"

#include "controls/ButtonRowUnit.h"
#include "controls/ModalUnit.h"
#include "data/SessionUnit.h"
#include "fields/NumberingLogic.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TSetAutoIDForm::TSetAutoIDForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SetAutoIDForm"));
    setWindowTitle(QStringLiteral("编号方式设置窗口"));
    const auto check = [this](const char *name, const QString &caption) {
        auto *box = new QCheckBox(caption, this);
        box->setObjectName(QLatin1String(name));
        return box;
    };
    CheckBox1 = check("CheckBox1", QStringLiteral("系统自动填写档案编号"));
    // The caption takes the item title DetailName as it is when the dialog is built.
    CheckBox2 = check("CheckBox2", QStringLiteral("系统自动填写") + DetailName + QStringLiteral("编号"));
    CheckBox3 = check("CheckBox3", QStringLiteral("系统自动填写档案借阅编号"));
    CheckBox5 = check("CheckBox5", QStringLiteral("启动借阅档案过期未还提醒"));
    CheckBox4 = check("CheckBox4", QStringLiteral("系统自动备份数据"));
    RadioGroup1 = new QGroupBox(QStringLiteral("档案编号方式及重复检查设置"), this);
    RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
    auto *radios = new QVBoxLayout(RadioGroup1);
    const QStringList captions = Numbering::ScopeCaptions();
    // Radio buttons follow the order of ScopeCaptions, so an index in RadioItems equals a scope's
    // integer value.
    for (int i = 0; i < captions.size(); ++i) {
        auto *item = new QRadioButton(captions[i], RadioGroup1);
        item->setObjectName(QStringLiteral("RadioItem%1").arg(i));
        radios->addWidget(item);
        RadioItems << item;
    }
    auto *layout = new QVBoxLayout(this);
    // The order on screen puts CheckBox5 before CheckBox4, unlike their numbers.
    for (QCheckBox *box : {CheckBox1, CheckBox2, CheckBox3, CheckBox5, CheckBox4})
        layout->addWidget(box);
    layout->addWidget(RadioGroup1);
    auto *buttons = new TButtonRow(this);
    button_ok = buttons->Add("button_ok", QStringLiteral("确定"), [this] { button_okClick(); }, Qt::Key_F3);
    layout->addLayout(buttons);
    // The dialog keeps the size its layout asks for, so it cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    const TNumberingScheme scheme = TNumberingScheme::Load();
    CheckBox1->setChecked(scheme.AutoArchiveId);
    CheckBox2->setChecked(scheme.AutoDetailId);
    CheckBox3->setChecked(scheme.AutoLendId);
    CheckBox5->setChecked(scheme.RemindOverdue);
    CheckBox4->setChecked(scheme.AutoBackup);
    // The scope's integer value indexes RadioItems directly, so it must be less than the number of
    // captions.
    RadioItems[int(scheme.Scope)]->setChecked(true);
}

void TSetAutoIDForm::Execute(QWidget *owner)
{
    TSetAutoIDForm form(owner);
    ExecModal(&form);
}

int TSetAutoIDForm::ItemIndex() const
{
    for (int i = 0; i < RadioItems.size(); ++i) {
        if (RadioItems[i]->isChecked())
            return i;
    }
    // No checked button, which includes an empty list, gives 0.
    return 0;
}

void TSetAutoIDForm::button_okClick()
{
    TNumberingScheme scheme;
    scheme.AutoArchiveId = CheckBox1->isChecked();
    scheme.AutoDetailId = CheckBox2->isChecked();
    scheme.AutoLendId = CheckBox3->isChecked();
    scheme.RemindOverdue = CheckBox5->isChecked();
    scheme.AutoBackup = CheckBox4->isChecked();
    // The checked index goes back through ScopeFromValue, the reverse of the indexing used when
    // loading.
    scheme.Scope = Numbering::ScopeFromValue(ItemIndex());
    scheme.Save();
    accept();
}
