#pragma once
#include <QDialog>

class QListWidget;
class QPushButton;

// "输入法选择窗口": which input method data entry switches on.
class TImesForm : public QDialog {
    Q_OBJECT
public:
    explicit TImesForm(QWidget *parent = nullptr);
    QListWidget *ListBox1 = nullptr;
    QPushButton *button_ok = nullptr;
    QPushButton *button_close = nullptr;
    // Sets ImeName and stores it.
    void button_okClick();

    // The input methods this desktop offers (the framework the session runs).
    static QStringList SystemInputMethods();
};
