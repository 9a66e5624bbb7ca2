#pragma once
// The data module: finds the database through its alias, installs it on the very first start,
// and connects the one connection every query names.
#include "data/ProgressUnit.h"

#include <QString>

class TDM {
public:
    // The long message shown when the alias points at a directory or database that is gone.
    static const QString kMissingAliasMessage;

    // Checks the alias; on the very first start (no alias at all) installs the database. With a
    // server database the data folder (report template sources) is made when missing.
    // False when start-up must end (the message has been shown).
    bool Create();
    // Connects MainDatabase, upgrades an older database (reporting to progress) and fills
    // DataPath/AppPath; false with the engine's message shown.
    bool ConnectMainDatabase(TProgress &progress = NoProgress());
    void DisconnectMainDatabase();
    bool failed() const { return m_failed; }

    // Where a first start puts the data directory.
    static QString DefaultDataPath();
    // Creates dataPath with a new database holding every table and the shipped rows.
    static bool Install(const QString &dataPath, QString *error = nullptr);

private:
    // The server the settings name, the password asked for when libpq has none; a new empty
    // database gets every table, an older one is upgraded.
    bool ConnectServer(TProgress &progress);
    bool m_failed = false;
};
