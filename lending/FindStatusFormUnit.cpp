/*
 * A modal chooser of a lending status. Its combo lists LendQuery::kReturned, then kOut, with
 * nothing selected. 确定 (F3) accepts only once a status is chosen, and 关闭 (F4) rejects.
 * PickLendStatus runs it through ExecModal and turns the chosen text into a search condition with
 * LendQuery::StatusCondition.
 */
#include "lending/FindStatusFormUnit.h"

#include "controls/ButtonRowUnit.h"
#include "controls/KXEditUnit.h"
#include "controls/ModalUnit.h"
#include "data/KXFun.h"
#include "lending/LendQueryLogic.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TFindStatusForm::TFindStatusForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FindStatusForm"));
    setWindowTitle(QStringLiteral("状态选择窗口"));
    KXComboBox1 = new TKXComboBox(this);
    KXComboBox1->setObjectName(QStringLiteral("KXComboBox1"));
    KXComboBox1->addItems({LendQuery::kReturned, LendQuery::kOut});
    // The combo starts empty, so a status must be picked before button_okClick accepts.
    KXComboBox1->setCurrentIndex(-1);
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("状态"), this));
    row->addWidget(KXComboBox1, 1);
    auto *buttons = new TButtonRow(this);
    button_ok = buttons->Add("button_ok", QStringLiteral("确定"), [this] { button_okClick(); }, Qt::Key_F3);
    button_close = buttons->Add("button_close", QStringLiteral("关闭"), [this] { reject(); }, Qt::Key_F4);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addLayout(buttons);
    setFixedWidth(260);

}

void TFindStatusForm::button_okClick()
{
    if (KXComboBox1->currentText().trimmed().isEmpty()) {
        ShowInfo(QStringLiteral("必须选择状态"));
        KXComboBox1->setFocus();
        return;
    }
    accept();
}

bool PickLendStatus(QWidget *owner, QString &statusText, QString &condition, const QString &alias)
{
    TFindStatusForm form(owner);
    if (ExecModal(&form) != QDialog::Accepted)
        return false;
    statusText = form.KXComboBox1->currentText();
    // The condition is built from the combo's text, with alias passed through to qualify
    // RETURN_DATE.
    condition = LendQuery::StatusCondition(statusText, alias);
    return true;
}
