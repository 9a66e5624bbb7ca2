#pragma once
#include <QDialog>

class QPlainTextEdit;
class QPushButton;

// "信息显示窗口": a list of message lines the user can save as a text file.
class TErrorMsgForm : public QDialog {
    Q_OBJECT
public:
    TErrorMsgForm(const QStringList &lines, const QString &proposedFileName, QWidget *parent = nullptr);
    QPlainTextEdit *Memo = nullptr;
    QPushButton *button_save = nullptr;
    QPushButton *button_close = nullptr;
    void button_saveClick();

private:
    QString m_proposed;
};
