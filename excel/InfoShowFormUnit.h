#pragma once
// "信息显示窗口": the lines of a run that need reading, such as the rows an import left out.
#include <QDialog>

class QPlainTextEdit;
class QPushButton;

class TInfoShowForm : public QDialog {
    Q_OBJECT
public:
    TInfoShowForm(const QStringList &lines, QWidget *parent = nullptr);

    QPlainTextEdit *Memo1;
    QPushButton *button_close;
};
