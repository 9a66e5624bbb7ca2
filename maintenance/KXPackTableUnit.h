#pragma once
// The table pack that every backup runs first and the deletions run after deleting: the space
// of deleted rows is given back. The engine packs the whole database file at once.
#include "data/ProgressUnit.h"

#include <QString>

class TKXPackTable {
public:
    // Packs every table of the database. False with the engine's message (another program holding
    // the database, for instance).
    bool PackAll(TProgress &progress, QString *error = nullptr);
};
