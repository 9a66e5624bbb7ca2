// Typed full-text queries and the text they are run over. The text is split into units (by the
// search window and by the index's tokenizer, which also gets bytes that are no UTF-8), the query
// into phrases; a query must always be one the index runs, and an archive whose name holds every
// phrase of a query must be among its hits.
#include "FuzzSupport.h"

#include "data/EngineUnit.h"
#include "data/SchemaUnit.h"
#include "search/FullTextSearchLogic.h"

#include <QSqlQuery>

#include <cstdio>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    Fuzz::Init(argc, argv);
    QString error;
    if (!Engine::OpenConnection(kDatabaseName, QStringLiteral(":memory:"), &error)
        || !Schema::Create(Engine::Database(), &error)) {
        std::fprintf(stderr, "no database: %s\n", qPrintable(error));
        std::abort();
    }
    QSqlQuery q(Engine::Database());
    Fuzz::Check(q.exec(QStringLiteral("INSERT INTO KX_ARCHIVE_TYPE_TABLE(ARCHIVE_TYPE_ID,PRIOR_ID,ARCHIVE_TYPE_NAME,"
                                      "ORDER_ID) VALUES('001','','文书档案',1)")),
                "a category is added");
    return 0;
}

namespace {

using FullTextSearch::TPhrase;

bool InOrder(const QList<QPair<int, int>> &marks, qsizetype length)
{
    int last = -1;
    for (const auto &[start, end] : marks) {
        if (start <= last || start < 0 || end <= start || end > length)
            return false;
        last = end;
    }
    return true;
}

// The archive's name as stored: the input's own bytes, so the tokenizer also meets broken UTF-8.
bool Store(const QByteArray &name)
{
    QSqlQuery q(Engine::Database());
    q.prepare(QStringLiteral("INSERT INTO KX_ARCHIVE_MASTER_TABLE(ARCHIVE_RECORD_ID,ARCHIVE_TYPE_ID,ARCHIVE_ID,"
                             "ARCHIVE_NAME) VALUES('F1','001','1',CAST(? AS TEXT))"));
    q.addBindValue(name);
    return q.exec();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString text = QString::fromUtf8(bytes);

    int last = -1;
    for (const FullText::TUnit &unit : FullText::Units(text)) {
        Fuzz::Check(unit.start > last && unit.start < unit.end && unit.end <= text.size(), "units lie in the text in order");
        Fuzz::Check(!unit.text.isEmpty(), "a unit holds text");
        last = unit.start;
    }

    const FullTextSearch::TQuery query = FullTextSearch::ParseQuery(text);
    Fuzz::Check(query.phrases.size() == query.terms.size(), "a term per phrase");
    QList<QPair<int, int>> marks = FullTextSearch::Marks(query.phrases, text);
    Fuzz::Check(InOrder(marks, text.size()), "marks lie in the text in order");
    const QString snippet = FullTextSearch::Snippet(text, &marks, 30);
    Fuzz::Check(InOrder(marks, snippet.size()), "marks lie in the snippet in order");

    Fuzz::Check(Store(bytes), "an archive of any name is stored");
    FullTextSearch::TPage page;
    QString error;
    const bool searched = FullTextSearch::Search(query, FullTextSearch::TScope(), 0, 20, &page, &error);
    if (!searched)
        std::fprintf(stderr, "%s\n", qPrintable(error));
    Fuzz::Check(searched, "every typed query runs");
    // Only where the stored name is the text the window marks in: well-formed UTF-8 without NUL.
    bool named = !query.isEmpty() && text.toUtf8() == bytes && !bytes.contains('\0');
    for (const TPhrase &phrase : query.phrases)
        named = named && !FullTextSearch::Marks({phrase}, text).isEmpty();
    if (named)
        Fuzz::Check(page.total == 1, "an archive whose name holds every phrase is found");
    QSqlQuery q(Engine::Database());
    Fuzz::Check(q.exec(QStringLiteral("DELETE FROM KX_ARCHIVE_MASTER_TABLE")), "the archive is removed");
    return 0;
}
