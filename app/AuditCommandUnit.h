#pragma once
// Checks of the archive's trustworthiness, without windows:
//   kxarchive audit verify   walks the operations log's hash chain; exit code 0 when it is whole,
//                            1 naming the first entry changed, removed or inserted
//   kxarchive fixity         reads every attached file again; exit code 0 when all match their
//                            SHA-256, 1 listing the missing and changed ones
#include "app/CommandLineUnit.h"

// The commands' rows of the command table.
CommandLine::TCommand AuditCommandRow();
CommandLine::TCommand FixityCommandRow();
