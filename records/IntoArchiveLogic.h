#pragma once
// The filing intake: imported archives wait in KX_TARCHIVE_MASTER_TABLE, are corrected there
// without uniqueness tests, and are verified into the register, where the register's tests
// (archive number within the numbering scope of the row's own category, repeated text fields,
// record key) decide. Moving one row is one transaction: posted into the register and deleted
// from the intake together, or neither. No widgets.
#include "data/ProgressUnit.h"
#include "fields/FieldDefinitionLogic.h"
#include "fields/NumberingLogic.h"

#include <QList>
#include <QString>
#include <QStringList>

class TKXQuery;

namespace IntoArchive {

inline const QString kIntakeTable = QStringLiteral("KX_TARCHIVE_MASTER_TABLE");
// The register opened for appending only.
inline const QString kDestinationSql =
    QStringLiteral("SELECT  *  FROM  KX_ARCHIVE_MASTER_TABLE WHERE ARCHIVE_RECORD_ID = 'G'");
// Intake rows get keys "B" + yymmddhhnnss.
inline const QString kKeyPrefix = QStringLiteral("B");

// The first-level categories the tree shows: every one for a user who may edit here (and the
// administrator), otherwise those granted to the user.
QString TopLevelSql(bool allCategories, const QString &userId);

// The intake list: its table and update statements, columns, the generated values and stamps;
// no uniqueness tests.
void SetUpList(TKXQuery &query, const TFieldDefinitions &definitions, bool autoNumber);
// The register as the destination of verified rows, with the register's tests.
void SetUpDestination(TKXQuery &destination, const TFieldDefinitions &definitions, bool autoNumber);

enum class TVerifyOutcome {
    Moved,
    Refused,       // a test of the register refused it (its message was shown or collected)
    WrongCategory, // the row has no category: "错误的档案类别"
    Failed,        // the database failed: "数据保存过程发生错误"
};

// A row that came into the register under another number: with automatic numbers, a number the
// register has already is replaced by the next free one.
struct TRenumbered {
    QString name;
    QString from;
    QString to;
};

// Moves the intake row with this key into the register through destination (open); a row moved
// under another number is added to renumbered.
TVerifyOutcome VerifyRow(const QString &key, TKXQuery &destination, TNumberScope scope,
                         QList<TRenumbered> *renumbered = nullptr);

// What a single verify that went through says.
inline const QString kVerifiedText = QStringLiteral("审核完成,该档案已移到正式的档案数据库中");

struct TVerifyResult {
    bool moved = false;
    QString message; // to show; empty when the row moved or the list is empty
    QList<TRenumbered> renumbered;
};
// The current row of the intake list verified with the register's tests rebuilt for the
// definitions, and the list read again.
TVerifyResult VerifyCurrent(TKXQuery &list, TKXQuery &destination, const TFieldDefinitions &definitions,
                            bool autoNumber);

struct TBatchVerifyResult {
    int moved = 0;
    bool stopped = false;
    QString messages; // the reasons rows stayed, each once, separated by "\n\r"
    QList<TRenumbered> renumbered;
};
// Moves every row by key, in order, each in its own transaction; refused rows stay and their
// reasons are collected. Progress counts the rows moved; "停止" ends the run.
TBatchVerifyResult VerifyAll(const QStringList &keys, TKXQuery &destination, TNumberScope scope,
                             TProgress &progress = NoProgress());
// The closing message of a batch verify.
QString BatchVerifyMessage(const TBatchVerifyResult &result);
// The lines of the message window that lists the renumbered rows, old number → new; none when
// no row was renumbered.
QStringList RenumberedLines(const QList<TRenumbered> &rows, const QString &numberTitle, const QString &nameTitle);

// Deletes exactly the intake rows a list shows, by the list's stored condition; false when the
// statement failed.
bool DeleteListed(const QString &whereCondition);

} // namespace IntoArchive
