// Saving in a window while the indexer reads attached files: the time of a save of the archive
// register (the register's query, its checks, stamps and update, the full-text triggers) with
// the indexer paused, beside the same saves while it works through long text files (storing page
// after page) and scanned pictures (OCR) in its thread and its reader program. Paused and working
// take turns, so that the machine's other load falls on both alike.
// Sizes: bench_save_busy [saves] [files].
#include "data/DocumentTextUnit.h"
#include "data/EngineUnit.h"
#include "data/KXFun.h"
#include "data/KXQueryUnit.h"
#include "doctext/DocumentIndexLogic.h"
#include "fields/FieldDefinitionLogic.h"
#include "records/ArchiveRegisterLogic.h"
#include "records/AttachmentLogic.h"
#include "data/SessionUnit.h"
#include "support/ArchiveText.h"
#include "support/BenchSupport.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>

using namespace ArchiveText;

namespace {

// Archives made in category 001001; Saves picks its rows among them.
constexpr int kArchives = 2000;

// Runs one statement on the engine's database and reports whether it succeeded.
bool Exec(const QString &sql)
{
    QSqlQuery q(Engine::Database());
    return q.exec(sql);
}

// Archives of category 001001, as a clerk's register shows them.
bool MakeArchives()
{
    TTextMaker make(20240614);
    QSqlQuery q(Engine::Database());
    q.prepare("INSERT INTO KX_ARCHIVE_MASTER_TABLE(ARCHIVE_RECORD_ID,ARCHIVE_TYPE_ID,ARCHIVE_ID,ARCHIVE_NAME,TEXT_FIELD1) "
              "VALUES(?,'001001',?,?,?)");
    // The two categories and all the archive rows go in one transaction, which is committed only
    // after every insert has succeeded.
    Engine::TTransaction t;
    if (!Exec("INSERT INTO KX_ARCHIVE_TYPE_TABLE(ARCHIVE_TYPE_ID,PRIOR_ID,ARCHIVE_TYPE_NAME,ORDER_ID) VALUES('001','G001','文书',1)")
        || !Exec("INSERT INTO KX_ARCHIVE_TYPE_TABLE(ARCHIVE_TYPE_ID,PRIOR_ID,ARCHIVE_TYPE_NAME,ORDER_ID) VALUES('001001','001','综合',1)"))
        return false;
    for (int i = 0; i < kArchives; ++i) {
        // Values bind by position in the order of the placeholders; for i = 7 the record ID is
        // A000000000007 and the archive number is WS-000007.
        q.addBindValue(QStringLiteral("A%1").arg(i, 12, 10, QChar(u'0')));
        q.addBindValue(QStringLiteral("WS-%1").arg(i, 6, 10, QChar(u'0')));
        q.addBindValue(make.title());
        q.addBindValue(make.pick(kDepartments));
        if (!q.exec())
            return false;
    }
    return t.commit();
}

// Files for the indexer, stored as the editor stores them: long text files and scanned pages.
bool QueueFiles(const QString &folder, int files)
{
    TTextMaker make(20240615);
    const TAttachmentKind kind{TAttachmentOwner::Archive, TAttachmentType::File};
    QFont font(QStringLiteral("AR PL UMing CN"));
    font.setPixelSize(50);
    for (int f = 0; f < files; ++f) {
        const QString key = QStringLiteral("F%1").arg(f, 12, 10, QChar(u'0'));
        // Every fourth file is a scan: with 40 files, numbers 3, 7, …, 39 make 10 pictures and the
        // other 30 are text.
        const bool scan = f % 4 == 3;
        const QString path = QDir(folder).filePath(key + (scan ? QStringLiteral(".png") : QStringLiteral(".txt")));
        if (scan) {
            QImage image(2480, 3508, QImage::Format_Grayscale8);
            image.fill(Qt::white);
            QPainter p(&image);
            p.setFont(font);
            // 25 lines, 110 pixels apart from y 300, so the last one sits at 2940, inside the
            // 3508-pixel height.
            for (int line = 0; line < 25; ++line)
                p.drawText(250, 300 + line * 110, make.paragraph(32).left(32));
            p.end();
            image.save(path);
        } else {
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly))
                return false;
            // 6000 lines, 60 for each of the 100 pages.
            for (int line = 0; line < 60 * 100; ++line) // 100 pages
                file.write(make.paragraph(40).toUtf8() + '\n');
        }
        // Each file gets a row under archive A000000000001 with its file name as the title, then
        // is stored under the same key; if either step fails, the queue ends.
        if (!Exec("INSERT INTO KX_MARCHIVE_MASTER_FILE_TABLE(FILE_RECORD_ID,ARCHIVE_RECORD_ID,FILE_TITLE_NAME,FILE_ORDER) "
                  "VALUES('" + key + "','A000000000001','" + QFileInfo(path).fileName() + "',1)")
            || !Attachment::Store(kind, path, key, NoProgress()).Ok)
            return false;
    }
    return true;
}

// Times of saves of the register's rows, in milliseconds, added to times.
void Saves(TKXQuery &query, int count, int round, QList<double> &times)
{
    for (int i = 0; i < count; ++i) {
        // Needs an open query with at least one row; stepping by 7 spreads the saves over the
        // rows, so with 2000 rows, i = 300 edits row 100.
        query.SetCurrentRow((i * 7) % query.RecordCount());
        QElapsedTimer timer;
        // The timing covers the edit, the field change and the save, plus the cancel when a save
        // fails; the pause below is outside it.
        timer.start();
        query.EditRecord();
        query.SetFieldText(QStringLiteral("ARCHIVE_NAME"),
                           QStringLiteral("修改后的名称") + QString::number(round) + u'-' + QString::number(i));
        if (!query.SaveRecord()) {
            std::fprintf(stderr, "a save failed\n");
            query.CancelRecord();
        }
        times << timer.nsecsElapsed() / 1e6;
        // A clerk types between saves.
        QThread::msleep(20);
    }
}

// Value at a share of a sorted, non-empty list: the index is size times share, capped at the last
// entry; with 50 times, 0.95 gives index 47.
double At(const QList<double> &sorted, double share) { return sorted[qMin(sorted.size() - 1, qsizetype(sorted.size() * share))]; }

} // namespace

int main(int argc, char **argv)
{
    // Set without condition here, so any QT_QPA_PLATFORM in the environment is overridden.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Argument 1 is the number of saves (default 300) and argument 2 the number of files (default
    // 40).
    const int saves = SizeArgument(argc, argv, 1, 300);
    const int files = SizeArgument(argc, argv, 2, 40);
    QTemporaryDir dir;
    if (!OpenBenchWorld(dir) || !MakeArchives())
        return 1;
    UseTextReader(QStringLiteral(KX_TEXT_READER));
    FieldDefinitions::EnsureStored(QStringLiteral("001"), false);
    TKXQuery query;
    query.SetDatabaseName(kDatabaseName);
    ArchiveRegister::SetUpQuery(query, LoadFieldDefinitions(QStringLiteral("001"), false), false);
    query.SetSql(ArchiveRegister::ListSql(ArchiveRegister::WhereCondition({}, ArchiveRegister::CategoryCondition("001")))
                 + ArchiveRegister::kDefaultSort);
    if (!query.OpenQuery())
        return 1;
    const QString sources = QDir(dir.path()).filePath(QStringLiteral("sources"));
    QDir().mkpath(sources);
    if (!QueueFiles(sources, files))
        return 1;

    // Twenty warm-up saves go into warm, which nothing reads, before the indexer starts.
    QList<double> idle, busy, warm;
    Saves(query, 20, 0, warm);
    DocumentIndex::TDocumentIndexer indexer;
    indexer.Start(Engine::DatabaseFile(DataPath), AppPath, {});
    // Each half of a turn does saves / kTurns saves: 300 gives 50 a half and 300 each way; any
    // remainder is dropped, so 100 gives 96.
    constexpr int kTurns = 6;
    int pagesBusy = 0;
    auto pages = [] { return int(GetSQLNumber(kDatabaseName, QStringLiteral("SELECT COUNT(*) FROM KX_DOCTEXT_PAGE_TABLE"))); };
    for (int turn = 0; turn < kTurns; ++turn) {
        // Round numbers are odd while the indexer is paused and even while it works, with 0 for
        // the warm-up, so no two rounds write the same names.
        indexer.Pause();
        Saves(query, saves / kTurns, 2 * turn + 1, idle);
        indexer.Resume();
        // Gives the resumed indexer time to be at work before the busy saves start.
        QThread::msleep(300);
        // The pages in the text table before and after the busy saves give the number of pages
        // stored beside them.
        const int before = pages();
        Saves(query, saves / kTurns, 2 * turn + 2, busy);
        pagesBusy += pages() - before;
    }
    // Read before stopping: zero waiting means the indexer finished its files, so some busy saves
    // may have had nothing running beside them.
    const int waitingAfter = DocumentText::WaitingCount(Engine::Database());
    indexer.Stop();
    std::sort(idle.begin(), idle.end());
    std::sort(busy.begin(), busy.end());
    if (waitingAfter == 0)
        std::printf("(the indexer ran out of files: give it more)\n");

    std::printf("%lld saves of the register each way, %d archives; the indexer stored %d pages while saves ran beside it\n",
                qint64(busy.size()), kArchives, pagesBusy);
    std::printf("indexer idle: median %6.2f ms, 95%% %6.2f ms\n", At(idle, 0.5), At(idle, 0.95));
    std::printf("indexer busy: median %6.2f ms, 95%% %6.2f ms\n", At(busy, 0.5), At(busy, 0.95));
    std::printf("busy beside idle: median x%.2f, 95%% x%.2f (target at most x1.20)\n", At(busy, 0.5) / At(idle, 0.5),
                At(busy, 0.95) / At(idle, 0.95));
    return 0;
}
