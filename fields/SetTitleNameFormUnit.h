#pragma once
// "标题编辑修改窗口": renames the word the program uses for the items inside an archive.
#include <QDialog>

class QPushButton;
class TKXEdit;

class TSetTitleNameForm : public QDialog {
    Q_OBJECT
public:
    explicit TSetTitleNameForm(QWidget *parent = nullptr);

    TKXEdit *KXEdit1;
    QPushButton *button_save;  // "保存"
    QPushButton *button_close; // "关闭"

    void button_saveClick();
};
