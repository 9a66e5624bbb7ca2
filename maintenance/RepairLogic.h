#pragma once
// Table repair: the safety copy of the database folder, then every table verified; a damaged
// database is rebuilt from every row that can still be read, and the tables that could not be
// repaired, or lost rows on the way, are listed.
#include "data/ProgressUnit.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace RepairLogic {

// folder + "zuze管理系统" + "数据修复前" + "yyyy-mm-dd hh.mm" + "备份文件"
QString SafetyCopyName(const QString &folder, const QDateTime &time);
// Copies the database folder to name while no connection is open; refused inside the folder and
// when name exists (an earlier copy stays as it was). The copy is made under a temporary name in
// the same folder and takes its name only when complete. The caller holds the maintenance job lock.
bool SafetyCopy(const QString &name);

struct TRepairOutcome {
    QStringList lines; // for the message window: tables that could not be repaired or lost rows
    QString error;     // an engine error that ended the run
};
// safetyCopy: where the rows a rebuild could not save are still to be found.
TRepairOutcome RepairTables(const QString &safetyCopy, TProgress &progress);

} // namespace RepairLogic
