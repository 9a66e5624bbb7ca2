/*
 * Builds a dialog with one integer field and two buttons, and accepts only when
 * DeleteData::YearRefusal has nothing against the typed text; Year then reads the same text as an
 * integer.
 */
#include "maintenance/YearFormUnit.h"

#include "controls/ButtonRowUnit.h"
#include "controls/KXEditUnit.h"
#include "controls/KXKeyMoveUnit.h"
#include "data/KXFun.h"
#include "maintenance/DeleteDataLogic.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TYearForm::TYearForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("YearForm"));
    setWindowTitle(QStringLiteral("删除年份输入窗口"));
    YearEdit = new TKXEdit(this);
    YearEdit->setObjectName(QStringLiteral("YearEdit"));
    YearEdit->setEditType(etInteger);
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("删除年份"), this));
    row->addWidget(YearEdit);
    auto *buttons = new TButtonRow(this);
    Button_ok = buttons->Add("Button_ok", QStringLiteral("确定"), [this] { Button_okClick(); }, Qt::Key_F3);
    Button_Close = buttons->Add("Button_Close", QStringLiteral("关闭"), [this] { reject(); }, Qt::Key_F4);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addLayout(buttons);
    setFixedWidth(280);

    // Owned by the dialog through its parent, so no pointer to it is kept.
    new TKXKeyMover(this, TKXKeyMover::EnterMoves);
}

// Meant for after accept, once YearRefusal has passed the text; toInt gives 0 for text it cannot
// read.
int TYearForm::Year() const { return YearEdit->text().trimmed().toInt(); }

void TYearForm::Button_okClick()
{
    const QString refusal = DeleteData::YearRefusal(YearEdit->text());
    if (!refusal.isEmpty()) {
        ShowInfo(refusal);
        // The dialog stays open and focus returns to the field so the year can be corrected at
        // once.
        YearEdit->setFocus();
        return;
    }
    accept();
}
