#pragma once
// "横向拆分单元格": into how many side-by-side cells the selected cell is divided.
#include <QDialog>

class QSpinBox;

class TSplitCellForm : public QDialog {
    Q_OBJECT
public:
    explicit TSplitCellForm(QWidget *parent = nullptr);
    QSpinBox *SpinCount;
    int Count() const;
};
