#pragma once
// The SQL the program writes is the standard form; what each engine reads differently is
// rewritten here, outside string literals. Used by the engines of EngineUnit, not called directly.
#include <QString>

namespace SqlTranslate {

struct TDialect {
    // SUBSTRING(x FROM a FOR b) and EXTRACT(part FROM x) as the engine's own functions.
    bool ownFunctions = false;
    // ORDER BY terms get NULLS FIRST (ascending) or NULLS LAST (descending), the order the
    // embedded engine keeps, so that lists and the pages read by key come out the same.
    bool nullsOrder = false;
    // A sub-select in FROM or JOIN without a name gets one (the engine demands it).
    bool nameSubSelects = false;
    // LIKE on a column that holds no text compares its text form.
    bool likeOnText = false;
    // LIKE folds ASCII case and has no escape character unless the statement names one.
    bool likeAsEmbedded = false;
    // EXTRACT reads its value as a date (the program writes dates as 'YYYY-MM-DD' text).
    bool extractFromDate = false;
};

// The standard form rewritten for dialect. A prefix test on a text column,
// "SUBSTRING(c FROM 1 FOR n) = 'n characters'", becomes a range an index answers, for every
// dialect. Running it again on its own result changes nothing.
QString Translate(const QString &sql, const TDialect &dialect);

} // namespace SqlTranslate
