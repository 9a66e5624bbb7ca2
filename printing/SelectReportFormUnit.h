#pragma once
// "打印选择窗口": up to three options as radio buttons whose texts the caller sets (an option
// without a text stays hidden), 确定 and 关闭.
#include <QDialog>

class QPushButton;
class QRadioButton;

class TSelectReportForm : public QDialog {
    Q_OBJECT
public:
    explicit TSelectReportForm(QWidget *owner = nullptr);

    QRadioButton *RadioButton1;
    QRadioButton *RadioButton2;
    QRadioButton *RadioButton3;
    QPushButton *Button_ok;
    QPushButton *Button_close;

    // Shows the options with these texts, in order.
    void SetOptions(const QStringList &texts);
    // 1 … 3 after 确定; 0 when the window was closed without it.
    int Choice() const { return m_choice; }

    void Button_okClick();

private:
    int m_choice = 0;
};
