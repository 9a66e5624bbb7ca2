#pragma once
// What the lending windows work out without a window: the columns and statement of an
// archive's lendings, the rules their query carries (lending number, stamps, lending date),
// the state a lending is in and the colours it is drawn in, and the checks before saving.
#include "data/KXQueryTypes.h"

#include <QString>

class TKXQuery;

namespace Lending {

inline const QString kLendTable = QStringLiteral("KX_ARCHIVE_LEND_TABLE");

// Derived from the dates alone.
enum class TLendState { Returned, OpenEnded, InTime, Overdue };
// Dates as stored ("YYYY-MM-DD"); today is the working date. Due today counts as overdue.
TLendState StateOf(const QString &returnDate, const QString &limitDate, const QString &today);

// How a cell of a lending is drawn: the background and text colours (0xRRGGBB) to use, where
// HasBackground / HasText say whether they change at all. A selected cell keeps its highlight
// and only its text takes the colour, a deep one that reads on the selection.
struct TCellColours {
    bool HasBackground = false;
    int Background = 0;
    bool HasText = false;
    int Text = 0;
};
TCellColours CellColours(TLendState state, bool selected);

// Grid and search columns, then the hidden archive key.
TFieldsDataArray FieldList();
// The lendings of an archive by lending number.
QString ListSql(const QString &archiveKey);

// The lending query: table and update statements (key LEND_ID and ARCHIVE_RECORD_ID), columns,
// the lending number check, the stamps, the lending date and, with automatic numbers, the
// lending number of a new row.
void SetUpQuery(TKXQuery &query, bool autoNumber);
// New rows belong to the archive; stamps and the lending date take today's date.
void SetArchive(TKXQuery &query, const QString &archiveKey);

// The first check a lending fails before it is saved: the field to focus and the message;
// an empty field when it passes.
struct TRefusal {
    QString Field;
    QString Message;
};
TRefusal CheckBeforeSave(const QString &lendId, const QString &lendDate, const QString &lendName);

} // namespace Lending
