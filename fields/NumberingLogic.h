#pragma once
// The numbering scheme: which visible numbers the system fills in, the range in which archive
// numbers run and are kept unique, and the insert and check rules the data windows hand to
// their queries (the query generates the values and runs the checks).
#include "data/KXQueryTypes.h"

#include <QString>
#include <QStringList>

class TKXQuery;
struct TFieldDefinition;

// "分类编号": where archive numbers run and where a repeat is refused.
enum class TNumberScope { All = 0, FirstLevel = 1, Category = 2, NoCheck = 3 };

struct TNumberingScheme {
    bool AutoArchiveId = false; // "档案编号"
    bool AutoDetailId = false;  // "档案明细编号"
    bool AutoLendId = false;    // "档案借阅编号"
    bool RemindOverdue = false; // "过期未还提醒"
    bool AutoBackup = true;     // the inverse of "不自动数据备份"
    TNumberScope Scope = TNumberScope::All;

    // Missing flags read as off (so a missing "不自动数据备份" means backups are offered).
    static TNumberingScheme Load();
    // Writes the six settings and makes the scope the program-wide TypeDigits.
    void Save() const;
};

namespace Numbering {

// The radio items of the scope, in value order.
QStringList ScopeCaptions();
TNumberScope ScopeFromValue(int value);

// The range of an archive-number serial for a category: empty for All and NoCheck, else
// the first-level category's range (TypeCodeCondition) or " ARCHIVE_TYPE_ID = '001002'".
QString SerialRange(TNumberScope scope, const QString &typeCode);
// The same range as it follows a check's key test (" AND ..."); empty for All and NoCheck.
QString CheckRange(TNumberScope scope, const QString &typeCode);

// Insert rules of archives: the record key keyPrefix+yymmddhhnnss ("A" in the register, "B" in
// the filing intake), the creation stamps and, when the scheme says so, the archive number (year
// + six-digit serial).
TInsertDataArray ArchiveInsertRules(bool autoNumber, const QString &numberTitle,
                                    const QString &keyPrefix = QStringLiteral("A"));
// Check list of archives: the number (left out with NoCheck), one repeat question per text
// column defined with FIELD_ITERATION 1, and the record key.
TCheckDataArray ArchiveCheckRules(const QList<TFieldDefinition> &defs, TNumberScope scope, bool autoNumber);
// Points the number serial and the number and repeat checks at the scope of a category; false
// for an empty code. NoCheck leaves them as they are.
bool SetArchiveRange(TKXQuery &query, TNumberScope scope, const QString &typeCode);

// Insert rules of items: the key "C"+yymmddhhnnss, the creation stamps and, when the scheme
// says so, the item number (four-digit serial within the archive).
TInsertDataArray DetailInsertRules(bool autoNumber, const QString &numberTitle, const QString &archiveKey);
// Check list of items: the item number within the archive, the record key.
TCheckDataArray DetailCheckRules(const QString &numberTitle, const QString &archiveKey, bool autoNumber);
// Moves the item serial and number check to another archive.
void SetDetailArchive(TKXQuery &query, const QString &archiveKey);

// The lending number rule (year + eight-digit serial over every lending record).
TInsertData LendNumberRule();

} // namespace Numbering
