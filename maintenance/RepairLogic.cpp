#include "maintenance/RepairLogic.h"

#include "data/EngineMaintenanceUnit.h"
#include "data/EngineUnit.h"
#include "data/KXFun.h"
#include "data/SessionUnit.h"
#include "maintenance/BackupLogic.h"

namespace RepairLogic {

QString SafetyCopyName(const QString &folder, const QDateTime &time)
{
    return folder + QStringLiteral("zuze管理系统") + QStringLiteral("数据修复前") + BackupLogic::Stamp(time)
           + QStringLiteral("备份文件");
}

bool SafetyCopy(const QString &name)
{
    // The file as it lies on disk, damage and all; nothing writes to it meanwhile.
    Engine::Disconnect();
    const bool copied = CopyFiles(DataPath, name);
    Engine::Connect(DataPath);
    return copied;
}

TRepairOutcome RepairTables(TProgress &progress)
{
    TRepairOutcome outcome;
    const QStringList tables = Engine::ListTables();
    progress.SetMaximum(tables.size());
    bool damaged = false;
    for (qsizetype i = 0; i < tables.size(); ++i) {
        damaged = !Engine::VerifyTable(tables[i]) || damaged;
        progress.SetPosition(i + 1);
        progress.StopPressed();
    }
    if (!damaged && Engine::Verify())
        return outcome;

    const Engine::TRebuildResult result = Engine::Rebuild(progress);
    const QString dashes(51, u'-');
    for (const Engine::TRebuiltTable &table : result.tables) {
        if (table.outcome == Engine::TRebuiltTable::StructureError)
            outcome.lines << table.name + QStringLiteral(" 数据文件数据结构错误，不能修复！") << dashes;
        else if (table.outcome == Engine::TRebuiltTable::RowsLost)
            outcome.lines << table.name + QStringLiteral(" 数据文件修复失败！") << dashes;
    }
    outcome.error = result.error;
    return outcome;
}

} // namespace RepairLogic
