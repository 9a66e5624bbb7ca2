/*
 * Loads and saves the numbering settings as "是"/"否" flags plus a scope number, and builds the
 * insert and check rule lists that archive, item and lending queries carry. Archive rules come
 * from ArchiveInsertRules and ArchiveCheckRules; SetArchiveRange then narrows the number serial
 * and every check except the record-key check to a category's scope. Item rules tie the serial and
 * number check to one archive through ArchiveCondition, and SetDetailArchive moves them to another
 * archive. Saving also assigns the scope to TypeDigits.
 */
#include "fields/NumberingLogic.h"

#include "data/EngineUnit.h"
#include "data/KXFun.h"
#include "data/KXQueryUnit.h"
#include "data/QuerySetupUnit.h"
#include "data/SessionUnit.h"
#include "data/SettingNamesUnit.h"
#include "fields/FieldDefinitionLogic.h"

namespace {

const QString kYes = QStringLiteral("是");
const QString kNo = QStringLiteral("否");
const QString kMasterTable = QStringLiteral("KX_ARCHIVE_MASTER_TABLE");
const QString kDetailTable = QStringLiteral("KX_ARCHIVE_DETAIL_TABLE");

using QuerySetup::Counter;
using QuerySetup::Duplicate;

// The condition that ties item rows to one archive by its record key. It serves as the item
// serial's range and, after " AND ", as the tail of the item-number check.
QString ArchiveCondition(const QString &archiveKey)
{
    return QStringLiteral("ARCHIVE_RECORD_ID = ") + Engine::QuotedStr(archiveKey);
}

} // namespace

TNumberingScheme TNumberingScheme::Load()
{
    TNumberingScheme s;
    s.AutoArchiveId = IsSettingYes(SettingName::AutoArchiveId);
    s.AutoDetailId = IsSettingYes(SettingName::AutoDetailId);
    s.AutoLendId = IsSettingYes(SettingName::AutoLendId);
    s.RemindOverdue = IsSettingYes(SettingName::RemindOverdue);
    // The stored setting is the negative "no automatic backup", so it is inverted here and in
    // Save; a missing setting gives AutoBackup true.
    s.AutoBackup = !IsSettingYes(SettingName::NoAutoBackup);
    // The scope is stored as a number text and passed through ScopeFromValue, so "2" gives
    // Category and an out-of-range value such as 7 gives All.
    s.Scope = Numbering::ScopeFromValue(int(MoneyToNumber(ReadIdSetting(SettingName::NumberScope))));
    return s;
}

void TNumberingScheme::Save() const
{
    SaveSetting(SettingName::AutoArchiveId, AutoArchiveId ? kYes : kNo);
    SaveSetting(SettingName::AutoDetailId, AutoDetailId ? kYes : kNo);
    SaveSetting(SettingName::AutoLendId, AutoLendId ? kYes : kNo);
    SaveSetting(SettingName::RemindOverdue, RemindOverdue ? kYes : kNo);
    // Inverted back: AutoBackup true writes "否" to the negative setting.
    SaveSetting(SettingName::NoAutoBackup, AutoBackup ? kNo : kYes);
    SaveSetting(SettingName::NumberScope, QString::number(int(Scope)));
    // TypeDigits takes the scope's value (0 to 3) as soon as the settings are written.
    TypeDigits = int(Scope);
}

namespace Numbering {

// The captions follow the enum values 0 to 3, so a radio index is the scope value.
QStringList ScopeCaptions()
{
    return {QStringLiteral("统一档案编号"), QStringLiteral("按一级档案类别编号"), QStringLiteral("按档案类别编号"),
            QStringLiteral("不检查重复编号")};
}

TNumberScope ScopeFromValue(int value)
{
    return value >= 0 && value <= 3 ? TNumberScope(value) : TNumberScope::All;
}

QString SerialRange(TNumberScope scope, const QString &typeCode)
{
    switch (scope) {
    case TNumberScope::FirstLevel:
        // FirstLevel uses the first three characters of the code, e.g. "001002" gives "001", as
        // the range handed to TypeCodeCondition.
        return TypeCodeCondition(typeCode.left(3), 0);
    case TNumberScope::Category:
        // Category matches only the exact code, so "001002" and "001003" number separately.
        return QStringLiteral(" ARCHIVE_TYPE_ID = ") + Engine::QuotedStr(typeCode);
    case TNumberScope::All:
    case TNumberScope::NoCheck:
        break;
    }
    // All and NoCheck have no range: the serial and the checks run over every archive.
    return {};
}

QString CheckRange(TNumberScope scope, const QString &typeCode)
{
    const QString range = SerialRange(scope, typeCode);
    return range.isEmpty() ? QString() : QStringLiteral(" AND ") + range;
}

TInsertDataArray ArchiveInsertRules(bool autoNumber, const QString &numberTitle, const QString &keyPrefix)
{
    // Every archive gets a record key and creation stamps; the archive number counter is added
    // only when autoNumber is set.
    TInsertDataArray rules =
        TInsertDataArray{QuerySetup::RecordKey(QStringLiteral("ARCHIVE_RECORD_ID"), keyPrefix)}
        + QuerySetup::CreateStamps();
    if (autoNumber)
        rules << Counter(QStringLiteral("ARCHIVE_ID"), numberTitle, QStringLiteral("Y"), 10);
    return rules;
}

TCheckDataArray ArchiveCheckRules(const QList<TFieldDefinition> &defs, TNumberScope scope, bool autoNumber)
{
    TCheckDataArray checks;
    // NoCheck leaves out the archive-number uniqueness check entirely.
    if (scope != TNumberScope::NoCheck) {
        const TFieldDefinition *number = FieldDefinitions::Find(defs, QStringLiteral("ARCHIVE_ID"));
        TCheckData c = Duplicate(kMasterTable, QStringLiteral("ARCHIVE_ID"),
                             (number ? number->DisplayName : QStringLiteral("档案编号")) + QStringLiteral("重复"));
        c.CheckInBatch = autoNumber;
        checks << c;
    }
    for (const TFieldDefinition &d : defs) {
        // Only String columns flagged for repeats and present in the pool get a question; a Date
        // column or a name outside the pool is skipped.
        if (!d.Iteration || d.FieldType != QStringLiteral("String") || FieldDefinitions::PoolIndex(d.FieldName) < 0)
            continue;
        TCheckData c = Duplicate(kMasterTable, d.FieldName, d.DisplayName + QStringLiteral("重复,是否保存"));
        // A repeat is put to the user as a question ("重复,是否保存") instead of being refused.
        c.AskInstead = true;
        // An empty field repeats nothing worth asking about.
        c.SkipWhenEmpty = true;
        checks << c;
    }
    // The record-key check is always added, last, and always checked in batch.
    TCheckData key = Duplicate(kMasterTable, QStringLiteral("ARCHIVE_RECORD_ID"), QStringLiteral("纪录编号重复"));
    key.CheckInBatch = true;
    checks << key;
    return checks;
}

bool SetArchiveRange(TKXQuery &query, TNumberScope scope, const QString &typeCode)
{
    // A blank or whitespace-only code returns false without touching the query.
    if (typeCode.trimmed().isEmpty())
        return false;
    // NoCheck returns true and leaves the serial and the checks as they are.
    if (scope == TNumberScope::NoCheck)
        return true;
    QuerySetup::SetRuleCondition(query, QStringLiteral("ARCHIVE_ID"), SerialRange(scope, typeCode));
    // Every check but the record key runs within the range.
    TCheckDataArray checks = query.CheckData();
    // Every check except the record key gets the range tail, including the repeat questions; with
    // All the tail is empty, which clears a range set earlier. The list is edited as a copy and
    // written back below.
    for (TCheckData &c : checks) {
        if (c.TriggerField != QStringLiteral("ARCHIVE_RECORD_ID"))
            c.SqlTail = CheckRange(scope, typeCode);
    }
    query.SetCheckData(checks);
    return true;
}

TInsertDataArray DetailInsertRules(bool autoNumber, const QString &numberTitle, const QString &archiveKey)
{
    TInsertDataArray rules =
        TInsertDataArray{QuerySetup::RecordKey(QStringLiteral("DETAIL_RECORD_ID"), QStringLiteral("C"))}
        + QuerySetup::CreateStamps();
    if (autoNumber)
        rules << Counter(QStringLiteral("DETAIL_ARCHIVE_ID"), numberTitle, QStringLiteral("C"), 4, {},
                         ArchiveCondition(archiveKey));
    return rules;
}

TCheckDataArray DetailCheckRules(const QString &numberTitle, const QString &archiveKey, bool autoNumber)
{
    TCheckData number =
        Duplicate(kDetailTable, QStringLiteral("DETAIL_ARCHIVE_ID"), numberTitle + QStringLiteral("重复"));
    // The number check is limited to the same archive, so two archives can hold items with the
    // same number.
    number.SqlTail = QStringLiteral(" AND ") + ArchiveCondition(archiveKey);
    number.CheckInBatch = autoNumber;
    TCheckData key = Duplicate(kDetailTable, QStringLiteral("DETAIL_RECORD_ID"), QStringLiteral("纪录编号重复"));
    key.CheckInBatch = true;
    return {number, key};
}

void SetDetailArchive(TKXQuery &query, const QString &archiveKey)
{
    // Rewrites both the serial condition and the number check's tail; without this, new item
    // numbers would count on and be compared within the previous archive. The record-key check is
    // left alone.
    QuerySetup::SetRuleCondition(query, QStringLiteral("DETAIL_ARCHIVE_ID"), ArchiveCondition(archiveKey));
    TCheckDataArray checks = query.CheckData();
    for (TCheckData &c : checks) {
        if (c.TriggerField == QStringLiteral("DETAIL_ARCHIVE_ID"))
            c.SqlTail = QStringLiteral(" AND ") + ArchiveCondition(archiveKey);
    }
    query.SetCheckData(checks);
}

// The lending counter has no condition, so it runs over every lending record.
TInsertData LendNumberRule() { return Counter(QStringLiteral("LEND_ID"), QStringLiteral("借阅编号"), QStringLiteral("Y"), 12); }

} // namespace Numbering
