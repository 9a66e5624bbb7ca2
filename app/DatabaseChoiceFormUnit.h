#pragma once
#include "app/DatabaseChoiceLogic.h"

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QPushButton;
class QRadioButton;
class TKXEdit;

// "数据库选择窗口": at the very first start, the embedded database of this PC or a server's.
class TDatabaseChoiceForm : public QDialog {
    Q_OBJECT
public:
    explicit TDatabaseChoiceForm(QWidget *parent = nullptr);
    QRadioButton *RadioLocal = nullptr;
    QRadioButton *RadioServer = nullptr;
    QGroupBox *ServerBox = nullptr;
    TKXEdit *EditHost = nullptr;
    TKXEdit *EditPort = nullptr;
    TKXEdit *EditDatabase = nullptr;
    TKXEdit *EditUser = nullptr;
    TKXEdit *EditPassword = nullptr;
    QCheckBox *CheckRemember = nullptr;
    QPushButton *button_test = nullptr;
    QPushButton *button_ok = nullptr;
    QPushButton *button_cancel = nullptr;

    void button_testClick();
    void button_okClick();

private:
    // The typed server; false (the refusal shown, its input focused) when something is missing.
    bool readServer(Engine::TServerAddress *server);
};
