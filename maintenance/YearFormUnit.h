#pragma once
// "删除年份输入窗口": the year whose returned lendings are deleted.
#include <QDialog>

class QPushButton;
class TKXEdit;

class TYearForm : public QDialog {
    Q_OBJECT
public:
    explicit TYearForm(QWidget *parent = nullptr);

    TKXEdit *YearEdit;
    QPushButton *Button_ok;    // "确定"
    QPushButton *Button_Close; // "关闭"

    // The year after 确定.
    int Year() const;

    void Button_okClick();
};
