#pragma once
// "状态选择窗口": the lending status a search line asks for (returned or still out).
#include <QDialog>

class QPushButton;
class TKXComboBox;

class TFindStatusForm : public QDialog {
    Q_OBJECT
public:
    explicit TFindStatusForm(QWidget *parent = nullptr);

    TKXComboBox *KXComboBox1;  // "状态"
    QPushButton *button_ok;    // "确定"
    QPushButton *button_close; // "关闭"

    void button_okClick();
};

// Opens the status chooser; on 确定, statusText is the chosen status and condition the search ID
// of the search dialog (the column behind alias when one is given). False when closed.
bool PickLendStatus(QWidget *owner, QString &statusText, QString &condition, const QString &alias);
