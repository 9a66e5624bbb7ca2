#pragma once
// "斜线设置": the diagonal lines of the selected cells.
#include <QDialog>

class QCheckBox;

class TDiagonalForm : public QDialog {
    Q_OBJECT
public:
    explicit TDiagonalForm(int bits, QWidget *parent = nullptr);
    QCheckBox *Checks[6]; // "左斜线1" .. "左斜线3", "右斜线1" .. "右斜线3"
    int Bits() const;
};
