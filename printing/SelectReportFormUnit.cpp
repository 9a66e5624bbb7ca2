/*
 * A dialog offering up to three options as radio buttons that start hidden. The caller sets their
 * texts with SetOptions and reads Choice() after the dialog ends. OK records the 1-based number of
 * the checked, visible option and accepts; with none checked, it shows a message and stays open.
 */
#include "printing/SelectReportFormUnit.h"

#include "controls/ButtonRowUnit.h"
#include "data/KXFun.h"

#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TSelectReportForm::TSelectReportForm(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("SelectReportForm"));
    setWindowTitle(QStringLiteral("打印选择窗口"));
    auto *layout = new QVBoxLayout(this);
    auto option = [this, layout](const char *name) {
        auto *button = new QRadioButton(this);
        button->setObjectName(QLatin1StringView(name));
        button->setMinimumWidth(240);
        // Each option stays hidden until SetOptions gives it a text.
        button->hide();
        layout->addWidget(button);
        return button;
    };
    RadioButton1 = option("RadioButton1");
    RadioButton2 = option("RadioButton2");
    RadioButton3 = option("RadioButton3");
    auto *buttons = new TButtonRow(this);
    Button_ok = buttons->Add("Button_ok", QStringLiteral("确定"), [this] { Button_okClick(); }, Qt::Key_F3);
    Button_close = buttons->Add("Button_close", QStringLiteral("关闭"), [this] { reject(); }, Qt::Key_F4);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TSelectReportForm::SetOptions(const QStringList &texts)
{
    const QList<QRadioButton *> options{RadioButton1, RadioButton2, RadioButton3};
    for (int i = 0; i < options.size(); ++i) {
        // texts.value(i) gives an empty string past the end, so two texts show options 1 and 2 and
        // hide option 3; any text after the third is ignored.
        options[i]->setText(texts.value(i));
        options[i]->setVisible(i < texts.size());
    }
}

void TSelectReportForm::Button_okClick()
{
    const QList<QRadioButton *> options{RadioButton1, RadioButton2, RadioButton3};
    for (int i = 0; i < options.size(); ++i) {
        // The hidden check skips an option that was checked earlier and then hidden by a later
        // SetOptions call with fewer texts.
        if (options[i]->isChecked() && !options[i]->isHidden()) {
            // The number is 1-based, so RadioButton2 gives 2; m_choice stays 0 when the dialog
            // closes without OK.
            m_choice = i + 1;
            accept();
            return;
        }
    }
    ShowInfo(QStringLiteral("必须选择一个选项"));
}
