#pragma once
// "请输入表格的行列的数目": the rows and columns of a new table, digits only.
#include <QDialog>

class QLineEdit;
class QPushButton;

class TNewTableForm : public QDialog {
    Q_OBJECT
public:
    explicit TNewTableForm(QWidget *parent = nullptr);
    QLineEdit *EditRows;    // "行："
    QLineEdit *EditColumns; // "列："
    QPushButton *button_ok;
    QPushButton *button_cancel;
    int Rows() const;
    int Columns() const;
    void button_okClick();
};
