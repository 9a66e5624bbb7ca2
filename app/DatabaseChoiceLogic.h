#pragma once
// The first start's choice of database: the embedded one of this PC ("本机数据库"), or a database
// server several PCs share ("服务器数据库"), tried before it is kept.
#include "data/EngineUnit.h"

#include <QString>

namespace DatabaseChoice {

// The typed server, read from the inputs; port as typed.
struct TServerInput {
    QString host;
    QString port;
    QString database;
    QString user;
    QString password;
};

// Which input a refusal points at.
enum class TField { None, Host, Port, Database, User };

struct TCheck {
    bool ok = false;
    QString message; // what to tell the user (a refusal, or what the test found)
    TField field = TField::None;
};

// The inputs as a server address; a refusal names the input to correct.
TCheck Read(const TServerInput &input, Engine::TServerAddress *server);
// Connects once and closes again: the server's answer, and whether the database is new (empty)
// or already holds an archive.
TCheck Test(const Engine::TServerAddress &server);
// Keeps the choice of the server in the settings store (the password for this run only, or in
// libpq's password file of this user when remember is set).
TCheck KeepServer(const Engine::TServerAddress &server, bool remember);

} // namespace DatabaseChoice
