// The operations log and fixity, each beside what it adds to:
// - saving archives one by one through the register's query, and in one import run (one
//   transaction of bulk inserts), with the log's triggers and seal against the same saves on the
//   same tables with the triggers dropped;
// - the fixity check over the stored files (KX_FIXITY_MB, default 2048 MB) against sha256sum
//   over the same files, both reading from the page cache;
// - the log window opened on 200,000 entries: processor time of building the window and its
//   first page.
#include "data/AttachmentFilesUnit.h"
#include "data/BulkInsertUnit.h"
#include "data/EngineUnit.h"
#include "data/KXFun.h"
#include "data/KXQueryUnit.h"
#include "data/OperationLogUnit.h"
#include "data/SessionUnit.h"
#include "fields/FieldDefinitionLogic.h"
#include "records/ArchiveRegisterLogic.h"
#include "records/AttachmentLogic.h"
#include "records/FixityLogic.h"
#include "support/BenchSupport.h"
#include "users/OperationLogFormUnit.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>

namespace {

int g_round = 0;

// Saves count archives through the register's query, one transaction each.
bool SaveOneByOne(int count)
{
    TKXQuery archives;
    ArchiveRegister::SetUpQuery(archives, LoadFieldDefinitions("001", false), false);
    archives.SetSql(ArchiveRegister::ListSql(ArchiveRegister::kNothing));
    if (!archives.OpenQuery())
        return false;
    const QString tag = QStringLiteral("R") + QString::number(++g_round) + u'_';
    for (int i = 0; i < count; ++i) {
        if (!archives.AppendRecord() || !archives.SetFieldText("ARCHIVE_ID", tag + QString::number(i))
            || !archives.SetFieldText("ARCHIVE_NAME", QStringLiteral("档案") + QString::number(i)) || !archives.SaveRecord())
            return false;
    }
    return true;
}

// One import run: count rows in one transaction.
bool ImportRun(int count)
{
    Engine::TTransaction transaction;
    TBulkInsert insert("KX_ARCHIVE_MASTER_TABLE", {"ARCHIVE_RECORD_ID", "ARCHIVE_TYPE_ID", "ARCHIVE_ID", "ARCHIVE_NAME",
                                                   "CREATE_NAME", "CREATE_DATE", "TEXT_FIELD1"});
    const QString tag = QStringLiteral("I") + QString::number(++g_round) + u'_';
    for (int i = 0; i < count; ++i) {
        if (!insert.insert({tag + QString::number(i), "001", tag + QString::number(i),
                            QStringLiteral("导入的档案") + QString::number(i), UserName, WorkDate, QStringLiteral("文书")}))
            return false;
    }
    return transaction.commit();
}

// Rounds with and without the log's triggers take turns, so that a busy disk weighs on both.
void Compare(const char *what, const std::function<bool()> &work)
{
    bool ok = true;
    auto run = [&] { ok = work() && ok; };
    TTiming logged{1e18, 1e18}, plain{1e18, 1e18};
    auto keep = [](TTiming *best, const TTiming &t) {
        best->wall = std::min(best->wall, t.wall);
        best->cpu = std::min(best->cpu, t.cpu);
    };
    QString error;
    for (int round = 0; round < 4; ++round) {
        OperationLog::CreateTriggers(Engine::Database(), &error);
        keep(&logged, BestTimed(1, run));
        OperationLog::DropTriggers(Engine::Database(), &error);
        keep(&plain, BestTimed(1, run));
    }
    OperationLog::CreateTriggers(Engine::Database(), &error);
    std::printf("%s: with the log %.0f ms (cpu %.0f), without %.0f ms (cpu %.0f), ratio %.2f (cpu %.2f)%s\n", what,
                logged.wall, logged.cpu, plain.wall, plain.cpu, logged.wall / plain.wall, logged.cpu / plain.cpu,
                ok ? "" : "  (FAILED)");
}

bool FillFiles(const QTemporaryDir &dir, qint64 megabytes, QStringList *paths)
{
    const QString source = dir.filePath("source.bin");
    QByteArray block(1 << 20, '\0');
    for (int i = 0; i < block.size(); ++i)
        block[i] = char(i * 131 % 251);
    constexpr int kFileMb = 64;
    {
        QFile f(source);
        if (!f.open(QIODevice::WriteOnly))
            return false;
        for (int i = 0; i < kFileMb; ++i)
            f.write(block);
    }
    const TAttachmentKind files{TAttachmentOwner::Archive, TAttachmentType::File};
    for (qint64 n = 0; n * kFileMb < megabytes; ++n) {
        const QString key = QStringLiteral("F") + QString::number(n);
        if (!ExecSQL(kDatabaseName, "INSERT INTO KX_MARCHIVE_MASTER_FILE_TABLE(FILE_RECORD_ID, ARCHIVE_RECORD_ID, "
                                    "FILE_TITLE_NAME) VALUES('" + key + "', 'X', 'scan.tif')")
            || !Attachment::Store(files, source, key, NoProgress()).Ok)
            return false;
        *paths << AttachmentFiles::FileOf(key);
    }
    return true;
}

bool FillLog(int entries)
{
    Engine::TTransaction transaction;
    TBulkInsert insert(OperationLog::kLogTable, {"LOG_SEQ", "LOG_TIME", "USE_NAME", "PC_NAME", "LOG_ACTION", "TABLE_NAME",
                                                 "RECORD_KEY", "ARCHIVE_ID", "ARCHIVE_NAME", "LOG_CHANGES", "ENTRY_HASH"});
    for (int i = 1; i <= entries; ++i) {
        if (!insert.insert({i + 1000000, "2026-01-01 08:00:00", "张三", "pc", "修改", "KX_ARCHIVE_MASTER_TABLE",
                            QStringLiteral("A") + QString::number(i), QStringLiteral("编号") + QString::number(i),
                            QStringLiteral("档案名称"), QStringLiteral("ARCHIVE_NAME: 旧 → 新\n"), QString(64, u'0')}))
            return false;
    }
    return transaction.commit();
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QTemporaryDir dir;
    if (!OpenBenchWorld(dir))
        return 1;
    UserName = QStringLiteral("张三");
    IsSystemUser = true;
    Compare("saving 300 archives one by one", [] { return SaveOneByOne(300); });
    Compare("one import run of 20,000 archives", [] { return ImportRun(20000); });

    const qint64 megabytes = qEnvironmentVariableIsSet("KX_FIXITY_MB") ? qEnvironmentVariableIntValue("KX_FIXITY_MB") : 2048;
    QStringList paths;
    if (!FillFiles(dir, megabytes, &paths)) {
        std::fprintf(stderr, "cannot store the files\n");
        return 1;
    }
    bool whole = false;
    const TTiming fixity = BestTimed(2, [&] { whole = Fixity::Check(NoProgress()).problems.isEmpty(); });
    // The check reads with one thread per core: the reference once as one process, and once as
    // one process per core over its share of the files.
    auto sha256sum = [&](int processes) {
        QList<QProcess *> running;
        for (int k = 0; k < processes; ++k) {
            QStringList share;
            for (qsizetype i = k; i < paths.size(); i += processes)
                share << paths.at(i);
            running << new QProcess;
            running.last()->start("sha256sum", share);
        }
        for (QProcess *p : running) {
            p->waitForFinished(-1);
            delete p;
        }
    };
    const int cores = std::max(1, QThread::idealThreadCount());
    const TTiming single = BestTimed(2, [&] { sha256sum(1); });
    const TTiming split = BestTimed(2, [&] { sha256sum(cores); });
    std::printf("fixity over %lld MB in %lld files: %.0f ms (%.0f MB/s); sha256sum %.0f ms, speed ratio %.2f; "
                "%d sha256sum at once %.0f ms, speed ratio %.2f%s\n",
                megabytes, qint64(paths.size()), fixity.wall, megabytes * 1000.0 / fixity.wall, single.wall,
                single.wall / fixity.wall, cores, split.wall, split.wall / fixity.wall, whole ? "" : "  (MISMATCH)");
    for (const QString &path : paths)
        QFile::remove(path);

    if (!FillLog(200000))
        return 1;
    const TTiming open = BestTimed(3, [] {
        TOperationLogForm form;
        form.show();
        QApplication::processEvents();
    });
    std::printf("log window opened on 200,000 entries: %.1f ms, processor %.1f ms\n", open.wall, open.cpu);
    return 0;
}
