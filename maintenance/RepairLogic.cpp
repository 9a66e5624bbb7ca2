/*
 * Makes the safety copy of the database folder, then verifies and, when needed, rebuilds the
 * tables, turning the engine's rebuild result into message lines and a log note. SafetyCopy copies
 * with the engine disconnected into a scratch folder and renames it into place; RepairTables
 * checks each table and then the whole database before it chooses to rebuild.
 */
#include "maintenance/RepairLogic.h"

#include "data/EngineMaintenanceUnit.h"
#include "data/EngineUnit.h"
#include "data/OperationLogUnit.h"
#include "data/KXFun.h"
#include "data/SessionUnit.h"
#include "maintenance/BackupLogic.h"
#include "maintenance/LeftoversLogic.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>

namespace RepairLogic {

QString SafetyCopyName(const QString &folder, const QDateTime &time)
{
    return folder + QStringLiteral("zuze管理系统") + QStringLiteral("数据修复前") + BackupLogic::Stamp(time)
           + QStringLiteral("备份文件");
}

bool SafetyCopy(const QString &name)
{
    const QString folder = QFileInfo(name).absolutePath();
    // Scratch folders left by a killed earlier copy are cleared before another is started.
    Leftovers::RemoveInFolder(folder);
    if (QFileInfo::exists(name))
        return false;
    // Made in the target's own folder so the rename below stays on one file system and is a single
    // step.
    QTemporaryDir part(QDir(folder).filePath(Leftovers::kRepairPrefix + QStringLiteral("XXXXXX")));
    if (!part.isValid())
        return false;
    // The file as it lies on disk, damage and all; nothing writes to it meanwhile.
    Engine::Disconnect();
    const bool copied = CopyFiles(DataPath, part.path());
    // Reconnected whether or not the copy worked, so the program keeps its database either way.
    Engine::Connect(DataPath);
    if (!copied
        || std::rename(QFile::encodeName(part.path()).constData(), QFile::encodeName(name).constData()) != 0)
        return false;
    // Only now is the finished folder kept; on every earlier return QTemporaryDir deletes the
    // part-made copy.
    part.setAutoRemove(false);
    return true;
}

TRepairOutcome RepairTables(const QString &safetyCopy, TProgress &progress)
{
    TRepairOutcome outcome;
    const QStringList tables = Engine::ListTables();
    progress.SetMaximum(tables.size());
    bool damaged = false;
    for (qsizetype i = 0; i < tables.size(); ++i) {
        // VerifyTable is on the left of the or, so every table is still checked after one fails
        // and progress reaches its maximum.
        damaged = !Engine::VerifyTable(tables[i]) || damaged;
        progress.SetPosition(i + 1);
        progress.StopPressed();
    }
    if (!damaged && Engine::Verify()) {
        OperationLog::Note(QStringLiteral("修复"), QStringLiteral("数据检查: 没有损坏"));
        return outcome;
    }

    const Engine::TRebuildResult result = Engine::Rebuild(progress);
    const QString dashes(51, u'-');
    for (const Engine::TRebuiltTable &table : result.tables) {
        if (table.outcome == Engine::TRebuiltTable::StructureError) {
            outcome.lines << table.name + QStringLiteral(" 数据文件数据结构错误，不能修复！") << dashes;
        } else if (table.outcome == Engine::TRebuiltTable::RowsLost && !result.swapped) {
            outcome.lines << table.name + QStringLiteral(" 数据文件修复失败！") << dashes;
        } else if (table.outcome == Engine::TRebuiltTable::RowsLost) {
            // Kept: what could be read is saved; the rest is only in the safety copy.
            outcome.lines << table.name + QStringLiteral(" 数据文件已修复,但有损坏的数据行不能读出而丢失(保存了")
                                 + QString::number(table.rowsSaved) + QStringLiteral("行)")
                          << QStringLiteral("丢失的数据行在修复前的备份里：") + safetyCopy << dashes;
        }
    }
    outcome.error = result.error;
    OperationLog::Note(QStringLiteral("修复"), result.swapped ? QStringLiteral("数据修复: 已重建数据库")
                                                              : QStringLiteral("数据修复: 没有完成"));
    return outcome;
}

} // namespace RepairLogic
