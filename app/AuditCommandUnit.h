#pragma once
// Checks of the archive's trustworthiness, without windows:
//   kxarchive audit verify   walks the operations log's hash chain; exit code 0 when it is whole,
//                            1 naming the first entry changed, removed or inserted
//   kxarchive fixity         reads every attached file again; exit code 0 when all match their
//                            SHA-256, 1 listing the missing and changed ones
// 2 for wrong arguments.
#include <QStringList>

// The arguments after "audit".
int RunAudit(const QStringList &arguments);
// The arguments after "fixity".
int RunFixity(const QStringList &arguments);
