#pragma once
// Checks of the archive's trustworthiness, without windows:
//   kxarchive audit verify   walks the operations log's hash chain; exit code 0 when it is whole,
//                            1 naming the first entry changed, removed or inserted
// 2 for wrong arguments.
#include <QStringList>

// The arguments after "audit".
int RunAudit(const QStringList &arguments);
