/*
 * First-start dialog that chooses between this PC's embedded database and a database server. The
 * server radio button enables the server inputs and the test button. Both the test and OK read the
 * inputs through readServer, which uses DatabaseChoice::Read. The test button only reports the
 * result of DatabaseChoice::Test. OK configures the embedded database directly, or calls
 * KeepServer and accepts only when the server answered. Cancel rejects the dialog.
 */
#include "app/DatabaseChoiceFormUnit.h"

#include "controls/KXEditUnit.h"
#include "data/KXFun.h"
#include "data/SessionUnit.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
// Each input gets the session colours and an object name. Its text is empty unless a default is
// given.
TKXEdit *makeInput(QWidget *parent, const char *name, const QString &text = {})
{
    auto *edit = new TKXEdit(parent);
    edit->setColor(EditColor);
    edit->setColorOnFocus(FocusColor);
    edit->setObjectName(QLatin1StringView(name));
    edit->setText(text);
    return edit;
}

// The indent of 24 sets the explanation in under the radio button it belongs to.
QLabel *note(QWidget *parent, const QString &text)
{
    auto *label = new QLabel(text, parent);
    label->setIndent(24);
    return label;
}
} // namespace

TDatabaseChoiceForm::TDatabaseChoiceForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("DatabaseChoiceForm"));
    setWindowTitle(QStringLiteral("数据库选择窗口"));
    RadioLocal = new QRadioButton(QStringLiteral("本机数据库"), this);
    RadioLocal->setObjectName(QStringLiteral("RadioLocal"));
    RadioServer = new QRadioButton(QStringLiteral("服务器数据库"), this);
    RadioServer->setObjectName(QStringLiteral("RadioServer"));
    // The toggled handler is connected only at the end of the constructor, so it does not run for
    // this initial check. ServerBox and button_test are therefore disabled explicitly below to
    // match Local being chosen.
    RadioLocal->setChecked(true);

    ServerBox = new QGroupBox(QStringLiteral("服务器数据库"), this);
    ServerBox->setObjectName(QStringLiteral("ServerBox"));
    EditHost = makeInput(ServerBox, "EditHost");
    // 5432 is PostgreSQL's default port.
    EditPort = makeInput(ServerBox, "EditPort", QStringLiteral("5432"));
    EditDatabase = makeInput(ServerBox, "EditDatabase");
    EditUser = makeInput(ServerBox, "EditUser");
    EditPassword = makeInput(ServerBox, "EditPassword");
    EditPassword->setEchoMode(QLineEdit::Password);
    // The box is read only when OK is pressed; KeepServer receives its state.
    CheckRemember = new QCheckBox(QStringLiteral("在这台电脑上记住口令(保存在本用户的口令文件中)"), ServerBox);
    CheckRemember->setObjectName(QStringLiteral("CheckRemember"));
    auto *form = new QFormLayout(ServerBox);
    form->addRow(QStringLiteral("服务器地址"), EditHost);
    form->addRow(QStringLiteral("端口"), EditPort);
    form->addRow(QStringLiteral("数据库名称"), EditDatabase);
    form->addRow(QStringLiteral("用户名"), EditUser);
    form->addRow(QStringLiteral("口令"), EditPassword);
    form->addRow(QString(), CheckRemember);
    ServerBox->setEnabled(false);
    EditHost->setMinimumWidth(240);

    button_test = new QPushButton(QStringLiteral("连接测试"), this);
    button_test->setObjectName(QStringLiteral("button_test"));
    button_ok = new QPushButton(QStringLiteral("确定"), this);
    button_ok->setObjectName(QStringLiteral("button_ok"));
    button_cancel = new QPushButton(QStringLiteral("取消"), this);
    button_cancel->setObjectName(QStringLiteral("button_cancel"));
    button_test->setEnabled(false);
    // With autoDefault off, pressing Enter in an input does not click whichever button would
    // otherwise become the default.
    for (QPushButton *b : {button_test, button_ok, button_cancel})
        b->setAutoDefault(false);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(button_test);
    buttons->addStretch();
    buttons->addWidget(button_ok);
    buttons->addWidget(button_cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("请选择档案数据保存在哪里:"), this));
    layout->addWidget(RadioLocal);
    layout->addWidget(note(this, QStringLiteral("数据保存在这台电脑上,只在这台电脑上使用")));
    layout->addWidget(RadioServer);
    layout->addWidget(note(this, QStringLiteral("数据保存在数据库服务器上,几台电脑同时使用同一个档案库")));
    layout->addWidget(ServerBox);
    layout->addLayout(buttons);

    // One handler is enough. Both radio buttons share a parent, so they are exclusive, and
    // checking Local makes RadioServer emit toggled(false).
    connect(RadioServer, &QRadioButton::toggled, this, [this](bool server) {
        ServerBox->setEnabled(server);
        button_test->setEnabled(server);
        if (server)
            EditHost->setFocus();
    });
    connect(button_test, &QPushButton::clicked, this, &TDatabaseChoiceForm::button_testClick);
    connect(button_ok, &QPushButton::clicked, this, &TDatabaseChoiceForm::button_okClick);
    connect(button_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool TDatabaseChoiceForm::readServer(Engine::TServerAddress *server)
{
    // Read trims the inputs and checks them in the order host, port, database, user; only the
    // first problem is reported. The password is not checked.
    const DatabaseChoice::TCheck check = DatabaseChoice::Read(
        {EditHost->text(), EditPort->text(), EditDatabase->text(), EditUser->text(), EditPassword->text()}, server);
    if (check.ok)
        return true;
    ShowInfo(check.message);
    // The input the refusal names gets the focus. TField::None moves the focus nowhere.
    switch (check.field) {
    case DatabaseChoice::TField::Host:
        EditHost->setFocus();
        break;
    case DatabaseChoice::TField::Port:
        EditPort->setFocus();
        break;
    case DatabaseChoice::TField::Database:
        EditDatabase->setFocus();
        break;
    case DatabaseChoice::TField::User:
        EditUser->setFocus();
        break;
    case DatabaseChoice::TField::None:
        break;
    }
    return false;
}

void TDatabaseChoiceForm::button_testClick()
{
    Engine::TServerAddress server;
    // The message is shown on success and on failure alike. It says whether the database is empty
    // or already holds data.
    if (readServer(&server))
        ShowInfo(DatabaseChoice::Test(server).message);
}

void TDatabaseChoiceForm::button_okClick()
{
    // The embedded database needs no inputs, so this choice is accepted at once.
    if (RadioLocal->isChecked()) {
        Engine::ConfigureEmbedded();
        accept();
        return;
    }
    Engine::TServerAddress server;
    if (!readServer(&server))
        return;
    // Never kept half connected: the server must answer before the choice is kept.
    const DatabaseChoice::TCheck kept = DatabaseChoice::KeepServer(server, CheckRemember->isChecked());
    // A failed test or a failed write of the password file keeps the dialog open, so the inputs
    // can be corrected.
    if (!kept.ok) {
        ShowInfo(kept.message);
        return;
    }
    accept();
}
