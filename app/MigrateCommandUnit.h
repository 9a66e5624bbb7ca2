#pragma once
// Moving the archive to a server database and back, without windows:
//   kxarchive migrate --to postgresql://USER@HOST:PORT/DB [--switch]
//       copies this user's embedded database into an empty server database; with --switch the
//       settings then name the server and the embedded file is kept under another name
//   kxarchive migrate --from postgresql://USER@HOST:PORT/DB FILE
//       writes a new embedded database file from a server database
// Every table is checked by its row count and content hash; exit code 0 only when all match.
#include "app/CommandLineUnit.h"

// The command's row of the command table.
CommandLine::TCommand MigrateCommandRow();
