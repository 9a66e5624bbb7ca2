#pragma once
// "报表模板标题录入编辑选择窗口": the title under which the designer saves a template.
#include <QDialog>

class QPushButton;
class TKXEdit;

class TSavePrintTableForm : public QDialog {
    Q_OBJECT
public:
    explicit TSavePrintTableForm(const QString &title, QWidget *parent = nullptr);
    TKXEdit *KXEdit1;
    QPushButton *button_ok;    // "确定[F3]"
    QPushButton *button_close; // "关闭[F12]"
    QString Title() const;
    void button_okClick();
    void button_closeClick();
};
