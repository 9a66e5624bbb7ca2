/*
 * Renames the item title. The edit starts with the current DetailName, and saving passes the text
 * to DetailTitle::Save and acts on the result it returns.
 */
#include "fields/SetTitleNameFormUnit.h"

#include "controls/ButtonRowUnit.h"
#include "controls/KXEditUnit.h"
#include "data/KXFun.h"
#include "data/SessionUnit.h"
#include "fields/DetailTitleLogic.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TSetTitleNameForm::TSetTitleNameForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SetTitleNameForm"));
    setWindowTitle(QStringLiteral("标题编辑修改窗口"));
    KXEdit1 = new TKXEdit(this);
    KXEdit1->setObjectName(QStringLiteral("KXEdit1"));
    KXEdit1->setText(DetailName);
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("标题"), this));
    row->addWidget(KXEdit1);
    auto *buttons = new TButtonRow(this);
    button_save = buttons->Add("button_save", QStringLiteral("保存"), [this] { button_saveClick(); }, Qt::Key_F3);
    button_close = buttons->Add("button_close", QStringLiteral("关闭"), [this] { reject(); }, Qt::Key_F4);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addLayout(buttons);
    setFixedWidth(320);

}

void TSetTitleNameForm::button_saveClick()
{
    const DetailTitle::SaveResult result = DetailTitle::Save(KXEdit1->text());
    // Empty and HasSuffix show a message and keep the dialog open with focus on the edit. Failed
    // shows an error and then closes the dialog. Saved and NoProgramRow close it with no message.
    switch (result) {
    case DetailTitle::SaveResult::Empty:
    case DetailTitle::SaveResult::HasSuffix:
        ShowInfo(DetailTitle::Message(result));
        KXEdit1->setFocus();
        return;
    case DetailTitle::SaveResult::Failed:
        ShowError(DetailTitle::Message(result));
        break;
    case DetailTitle::SaveResult::Saved:
    case DetailTitle::SaveResult::NoProgramRow:
        break;
    }
    // Only Saved accepts; Failed and NoProgramRow reject, so a caller can tell from the result
    // whether the title changed.
    result == DetailTitle::SaveResult::Saved ? accept() : reject();
}
