// Search conditions: lines of field, relation and typed value become SQL, joined by and / or,
// rewritten for the engine and run. Whatever is typed, the condition must run as one condition,
// and a row holding the typed text must be found by the text relations that take it. An input
// that starts with '!' is instead SQL text for the engine's rewriting of standard forms, which
// must leave text without those forms as it is.
#include "FuzzSupport.h"

#include "data/EngineUnit.h"
#include "data/QuerySetupUnit.h"
#include "data/SchemaUnit.h"
#include "search/SearchConditionLogic.h"

#include <QSqlQuery>
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>

using namespace SearchCondition;

namespace {

const QString kConnection = QStringLiteral("condition");

TFieldsData Field(const QString &name, const QString &checkType, const QString &kind, const QString &items = {},
                  const QString &alias = {})
{
    TFieldsData f = QuerySetup::Field(name, name, checkType);
    f.EditorKind = kind;
    f.Items = items;
    f.TableAlias = alias;
    return f;
}

// As the register offers them, over the archives table (alias A).
const TFieldsDataArray &Fields()
{
    static const TFieldsDataArray fields{
        Field(QStringLiteral("ARCHIVE_NAME"), QStringLiteral("C"), QStringLiteral("T")),
        Field(QStringLiteral("ARCHIVE_ID"), QStringLiteral("C"), QStringLiteral("T"), {}, QStringLiteral("A")),
        Field(QStringLiteral("DATE_FIELD1"), QStringLiteral("D"), QStringLiteral("D")),
        Field(QStringLiteral("NUMBER_FIELD1"), QStringLiteral("N"), QStringLiteral("T")),
        Field(QStringLiteral("TEXT_FIELD1"), QStringLiteral("C"), QStringLiteral("DT")),
        Field(QStringLiteral("TEXT_FIELD2"), QStringLiteral("C"), QStringLiteral("B"), QStringLiteral(";有效;停用")),
        Field(QStringLiteral("TEXT_FIELD3"), QStringLiteral("C"), QStringLiteral("BF"), {}, QStringLiteral("A")),
        Field(QStringLiteral("DATE_FIELD2"), QStringLiteral("C"), QStringLiteral("D")),
    };
    return fields;
}

// What the choosers of "BF" fields hand back.
const QStringList kChooserIds{QString(), QStringLiteral("*"), QStringLiteral("(*)@"),
                              QStringLiteral(" (A.TEXT_FIELD4 IS NULL)@"),
                              QStringLiteral("EXISTS(SELECT 1 FROM KX_ARCHIVE_MASTER_TABLE B WHERE B.ARCHIVE_RECORD_ID "
                                             "= A.ARCHIVE_RECORD_ID AND *)")};

QSqlQuery Query() { return QSqlQuery(QSqlDatabase::database(kConnection)); }

// The number of archives the condition finds; -1 when it does not run.
int Count(const QString &where)
{
    QSqlQuery q = Query();
    if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM KX_ARCHIVE_MASTER_TABLE A WHERE ") + Engine::TranslateSql(where))
        || !q.next()) {
        std::fprintf(stderr, "%s\n%s\n", qPrintable(where), qPrintable(q.lastError().text()));
        return -1;
    }
    return q.value(0).toInt();
}

// One archive, its column holding value.
void StoreArchive(const QString &column, const QString &value)
{
    QSqlQuery q = Query();
    Fuzz::Check(q.exec(QStringLiteral("DELETE FROM KX_ARCHIVE_MASTER_TABLE")), "the archives are removed");
    q.prepare(QStringLiteral("INSERT INTO KX_ARCHIVE_MASTER_TABLE(ARCHIVE_RECORD_ID,ARCHIVE_TYPE_ID,") + column
              + QStringLiteral(") VALUES('F1','001',?)"));
    q.addBindValue(value);
    Fuzz::Check(q.exec(), "an archive is stored");
}

void Rewrite(const QByteArray &bytes)
{
    const QString sql = QString::fromUtf8(bytes);
    const QString out = Engine::TranslateSql(sql);
    if (!sql.contains(QStringLiteral("SUBSTRING"), Qt::CaseInsensitive)
        && !sql.contains(QStringLiteral("EXTRACT"), Qt::CaseInsensitive))
        Fuzz::Check(out == sql, "text without standard forms is left as it is");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    Fuzz::Init(argc, argv);
    QString error;
    if (!Engine::OpenConnection(kConnection, QStringLiteral(":memory:"), &error)
        || !Schema::Create(QSqlDatabase::database(kConnection), &error)) {
        std::fprintf(stderr, "no database: %s\n", qPrintable(error));
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 0 && data[0] == '!') {
        Rewrite(QByteArray(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1)));
        return 0;
    }
    FuzzedDataProvider in(data, size);
    const int lines = in.ConsumeIntegralInRange(1, 4);
    TConditionList list;
    QList<TFindEntry> entries;
    for (int i = 0; i < lines && in.remaining_bytes() > 0; ++i) {
        TFindEntry entry;
        entry.Field = &Fields().at(in.ConsumeIntegralInRange<int>(0, int(Fields().size()) - 1));
        entry.Relation = &Connections().at(in.ConsumeIntegralInRange<int>(0, int(Connections().size()) - 1));
        entry.ChooserId = kChooserIds.at(in.ConsumeIntegralInRange<int>(0, int(kChooserIds.size()) - 1));
        const auto logic = TFindLogic(in.ConsumeIntegralInRange(0, 2));
        entry.Value = CleanTyped(QString::fromStdString(in.ConsumeRandomLengthString(300)));
        const TFindPiece piece = BuildPiece(entry);
        if (!piece.ok())
            continue;
        if (list.Add(entry, piece, logic).isEmpty())
            entries << entry;
    }
    if (list.IsEmpty())
        return 0;
    if (in.ConsumeBool() && list.Conditions().size() > 1) {
        list.Remove(0);
        entries.removeFirst();
    }
    list.Finish();
    const QString where = WhereText(list.Conditions());

    // One line on a text column: the archive holding the typed text is found by every relation
    // but 不等于.
    const TFindEntry &first = entries.first();
    const QString &kind = first.Field->EditorKind;
    const bool text = entries.size() == 1 && first.Field->CheckType == QLatin1String("C")
                      && (kind == QLatin1String("T") || kind == QLatin1String("DT") || kind == QLatin1String("B"));
    StoreArchive(first.Field->FieldName, QString(first.Value).remove(QChar(0)).trimmed());
    const int found = Count(where);
    Fuzz::Check(found >= 0, "a typed condition runs");
    if (text)
        Fuzz::Check(found == (first.Relation->Operator == QLatin1String("<>") ? 0 : 1),
                    "the archive holding the typed text is found");
    return 0;
}
