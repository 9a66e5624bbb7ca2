// One of several programs saving at once (tst_concurrency starts them): archives, each with one
// item and one lending, through the queries the register, the item list and the lending list set
// up, with the numbers generated. It finds the database through the settings store its parent
// made (KX_SETTINGS_DIR). Prints "saved archives items lendings refused" and exits 0.
#include "data/EngineUnit.h"
#include "data/KXFun.h"
#include "data/KXQueryUnit.h"
#include "data/SessionUnit.h"
#include "data/UiSeam.h"
#include "fields/FieldDefinitionLogic.h"
#include "fields/NumberingLogic.h"
#include "lending/LendLogic.h"
#include "records/ArchiveDetailLogic.h"
#include "records/ArchiveRegisterLogic.h"

#include <QCoreApplication>
#include <QDate>
#include <cstdio>

namespace {
// Refusals are counted, not shown.
class CountingUi final : public TUiSeam {
public:
    QStringList messages;
    // Messages are only collected; after the loop they go to stderr, where the parent can read
    // them.
    void showMessage(Kind, const QString &, const QString &text, QObject *) override { messages << text; }
    // Every question is answered yes, so a confirmation never stops a save; its text is kept like
    // any message.
    bool askYesNo(const QString &, const QString &text, QObject *) override
    {
        messages << text;
        return true;
    }
    QString chooseFolder(const QString &, const QString &) override { return {}; }
    QString chooseOpenFile(const QString &, const QString &, const QString &) override { return {}; }
    QString chooseSaveFile(const QString &, const QString &, const QString &) override { return {}; }
    int chooseColor(int) override { return -1; }
    bool openWithDesktop(const QString &) override { return false; }
};
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Argument 1 is the number of archives and argument 2 the tag marking this process's rows. A
    // missing or non-numeric count becomes 0, and the program then exits 1 without connecting.
    const int count = args.value(1).toInt();
    const QString tag = args.value(2);
    CountingUi ui;
    SetUi(&ui);
    RefreshWorkDate();
    UserName = QStringLiteral("并发") + tag;
    // UserID takes at most the first six characters of the tag.
    UserID = tag.left(6);
    DataPath = Engine::GetAliasPath();
    QString error;
    if (count < 1 || !Engine::Connect(DataPath, &error)) {
        std::fprintf(stderr, "cannot connect: %s\n", qPrintable(error));
        return 1;
    }
    const TFieldDefinitions archiveFields = LoadFieldDefinitions(QStringLiteral("001"), false);
    const TFieldDefinitions itemFields = LoadFieldDefinitions(QStringLiteral("001"), true);

    TKXQuery archives;
    ArchiveRegister::SetUpQuery(archives, archiveFields, true);
    archives.SetSql(ArchiveRegister::ListSql(ArchiveRegister::kNothing));
    Numbering::SetArchiveRange(archives, TNumberScope::All, QStringLiteral("001"));
    if (!archives.OpenQuery())
        return 1;
    TKXQuery items;
    TKXQuery lendings;
    Lending::SetUpQuery(lendings, true);

    int saved[3] = {0, 0, 0};
    int refused = 0;
    // A failing step counts one refusal. A refused archive skips its item and lending, while a
    // refused item still lets the lending be tried.
    for (int i = 0; i < count; ++i) {
        if (!archives.AppendRecord()) {
            ++refused;
            continue;
        }
        archives.SetFieldText(QStringLiteral("ARCHIVE_TYPE_ID"), QStringLiteral("001"));
        archives.SetFieldText(QStringLiteral("ARCHIVE_NAME"), tag + QStringLiteral("的档案") + QString::number(i));
        if (!archives.SaveRecord()) {
            // The failed append is cancelled before the next pass appends again.
            archives.CancelRecord();
            ++refused;
            continue;
        }
        ++saved[0];
        // The key the archive save produced ties the item and the lending to this archive.
        const QString key = archives.FieldText(QStringLiteral("ARCHIVE_RECORD_ID"));

        // Both detail queries are closed and set up again for each archive, because their setup
        // and SQL depend on key.
        items.CloseQuery();
        ArchiveDetail::SetUpQuery(items, itemFields, true, QStringLiteral("明细编号"), key);
        Numbering::SetDetailArchive(items, key);
        items.SetSql(ArchiveDetail::ListSql(key, ArchiveDetail::kDefaultSort));
        if (items.OpenQuery() && items.AppendRecord()) {
            // As the item editor does when a row is added.
            items.SetFieldText(QStringLiteral("ARCHIVE_RECORD_ID"), key);
            items.SetFieldText(QStringLiteral("DETAIL_ARCHIVE_NAME"), tag + QStringLiteral("的明细") + QString::number(i));
            if (items.SaveRecord())
                ++saved[1];
            else {
                items.CancelRecord();
                ++refused;
            }
        } else {
            ++refused;
        }

        lendings.CloseQuery();
        Lending::SetArchive(lendings, key);
        lendings.SetSql(Lending::ListSql(key));
        if (lendings.OpenQuery() && lendings.AppendRecord()) {
            lendings.SetFieldText(QStringLiteral("LEND_NAME"), tag);
            // The due date is 30 days after today, written as yyyy-MM-dd.
            lendings.SetFieldText(QStringLiteral("RETURN_LIMIT_DATE"), QDate::currentDate().addDays(30).toString(Qt::ISODate));
            if (lendings.SaveRecord())
                ++saved[2];
            else {
                lendings.CancelRecord();
                ++refused;
            }
        } else {
            ++refused;
        }
    }
    // Refusals from all three steps are summed, so 5 archives with no failures print "saved 5 5 5
    // 0".
    std::printf("saved %d %d %d %d\n", saved[0], saved[1], saved[2], refused);
    for (const QString &m : std::as_const(ui.messages))
        std::fprintf(stderr, "message: %s\n", qPrintable(m));
    // Exits 0 even when saves were refused; only a failed connection or a failed open of the
    // archive query returns 1.
    return 0;
}
