#pragma once
// "编号方式设置窗口": which numbers the system fills in, the range of archive numbers, the
// overdue reminder and the backup offer.
#include <QDialog>
#include <QList>

class QCheckBox;
class QGroupBox;
class QPushButton;
class QRadioButton;

class TSetAutoIDForm : public QDialog {
    Q_OBJECT
public:
    explicit TSetAutoIDForm(QWidget *parent = nullptr);
    // Shows the window modally (the caller has checked the administrator right).
    static void Execute(QWidget *owner);

    QCheckBox *CheckBox1; // "系统自动填写档案编号"
    QCheckBox *CheckBox2; // "系统自动填写" + item title + "编号"
    QCheckBox *CheckBox3; // "系统自动填写档案借阅编号"
    QCheckBox *CheckBox4; // "系统自动备份数据"
    QCheckBox *CheckBox5; // "启动借阅档案过期未还提醒"
    QGroupBox *RadioGroup1;
    QList<QRadioButton *> RadioItems; // the scopes in value order
    QPushButton *button_ok;

    int ItemIndex() const;
    void button_okClick();
};
