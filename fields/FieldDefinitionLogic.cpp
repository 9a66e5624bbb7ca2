/*
 * Keeps the column definitions of archive categories: which pool columns a category uses, with
 * their titles, widths, search kinds and slot numbers. The master table uses the bare column names
 * and the detail table the same names with a DETAIL_ prefix. Definitions come from a per-category
 * table when it has rows for the category, and otherwise from built-in defaults, which stay
 * unwritten until EnsureStored copies them in. Slots 1, 2 and kSlotCount hold the number, name and
 * note columns; every other slot is found by its order. TFieldSlotEditor::Apply checks a slot
 * dialog's choice against these rules and writes one definition row.
 */
#include "fields/FieldDefinitionLogic.h"

#include "data/EngineUnit.h"
#include "data/KXFun.h"
#include "data/QuerySetupUnit.h"
#include "data/SchemaUnit.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>

namespace FieldDefinitions {

namespace {

// FIELD_ORDER_TYPE holds one of these texts; FromRecord reads only kYes as true.
const QString kYes = QStringLiteral("是");
const QString kNo = QStringLiteral("否");
const QString kDetailPrefix = QStringLiteral("DETAIL_");

// The order fixes pool indices: 0–11 text, 12–15 date, 16–21 number, then 22 number key, 23 name
// and 24 note. ChoiceTexts lists them in the same order, so a position in the dialog's list is a
// pool index.
QList<TPoolColumn> BuildPool()
{
    QList<TPoolColumn> pool;
    for (int i = 1; i <= 12; ++i)
        pool << TPoolColumn{QStringLiteral("TEXT_FIELD") + QString::number(i), QString::number(i) + QStringLiteral("字符字段"),
                            TColumnKind::Text, QStringLiteral("String"), 50, 20, QStringLiteral("T")};
    for (int i = 1; i <= 4; ++i)
        pool << TPoolColumn{QStringLiteral("DATE_FIELD") + QString::number(i), QString::number(i) + QStringLiteral("日期字段"),
                            TColumnKind::Date, QStringLiteral("Date"), 0, 10, QStringLiteral("D")};
    for (int i = 1; i <= 6; ++i)
        pool << TPoolColumn{QStringLiteral("NUMBER_FIELD") + QString::number(i), QString::number(i) + QStringLiteral("数据字段"),
                            TColumnKind::Float, QStringLiteral("Float"), 0, 10, QStringLiteral("T")};
    pool << TPoolColumn{QStringLiteral("ARCHIVE_ID"), QStringLiteral("编号字段"), TColumnKind::Number,
                        QStringLiteral("String"), 30, 10, QStringLiteral("T")}
         << TPoolColumn{QStringLiteral("ARCHIVE_NAME"), QStringLiteral("名称字段"), TColumnKind::Name,
                        QStringLiteral("String"), 180, 60, QStringLiteral("T")}
         << TPoolColumn{QStringLiteral("TEXT_NOTE"), QStringLiteral("备注字段"), TColumnKind::Note,
                        QStringLiteral("String"), 255, 80, QStringLiteral("T")};
    return pool;
}

QString BaseName(const QString &fieldName)
{
    // " detail_text_field3" gives "TEXT_FIELD3", so master and detail names map to the same pool
    // column.
    const QString upper = fieldName.trimmed().toUpper();
    return upper.startsWith(kDetailPrefix) ? upper.mid(kDetailPrefix.size()) : upper;
}

TFieldDefinition Row(const QString &code, const QString &name, const QString &title, const QString &type,
                     const QString &find, int width, int displayWidth, int order, bool orderType)
{
    TFieldDefinition d;
    d.ArchiveTypeId = code;
    d.FieldName = name;
    d.DisplayName = title;
    d.FieldType = type;
    d.FindType = find;
    d.FieldWidth = width;
    d.DisplayWidth = displayWidth;
    d.Order = order;
    d.OrderType = orderType;
    return d;
}

TFieldDefinition FromRecord(const QSqlQuery &q)
{
    const QSqlRecord r = q.record();
    TFieldDefinition d;
    d.ArchiveTypeId = r.value("ARCHIVE_TYPE_ID").toString();
    d.FieldName = r.value("FIELD_NAME").toString();
    d.DisplayName = r.value("FIELD_DISPLAY_NAME").toString();
    d.FieldType = r.value("FIELD_TYPE").toString();
    // Numeric columns are read as text and converted with MoneyToNumber, then truncated to int.
    d.FieldWidth = int(MoneyToNumber(r.value("FIELD_WIDTH").toString()));
    d.DisplayWidth = int(MoneyToNumber(r.value("FIELD_DISPLAY_WIDTH").toString()));
    d.FindType = r.value("FIELD_FIND_TYPE").toString();
    d.OrderType = r.value("FIELD_ORDER_TYPE").toString() == kYes;
    d.Order = int(MoneyToNumber(r.value("FIELD_ORDER").toString()));
    // Iteration is true only when the stored number is exactly 1.
    d.Iteration = int(MoneyToNumber(r.value("FIELD_ITERATION").toString())) == 1;
    return d;
}

QString CategoryCondition(const QString &code)
{
    return QStringLiteral(" WHERE ARCHIVE_TYPE_ID = ") + Engine::QuotedStr(code);
}

QString InsertSql(const QString &table, const TFieldDefinition &d)
{
    // Every text value goes through QuotedStr; numbers and the table name are written in as they
    // are.
    return QStringLiteral("INSERT INTO %1(ARCHIVE_TYPE_ID,FIELD_NAME,FIELD_DISPLAY_NAME,FIELD_TYPE,FIELD_WIDTH,"
                          "FIELD_DISPLAY_WIDTH,FIELD_FIND_TYPE,FIELD_ORDER_TYPE,FIELD_ORDER,FIELD_ITERATION) "
                          "VALUES(%2,%3,%4,%5,%6,%7,%8,%9,%10,%11)")
        .arg(table, Engine::QuotedStr(d.ArchiveTypeId), Engine::QuotedStr(d.FieldName),
             Engine::QuotedStr(d.DisplayName), Engine::QuotedStr(d.FieldType), QString::number(d.FieldWidth),
             QString::number(d.DisplayWidth), Engine::QuotedStr(d.FindType),
             Engine::QuotedStr(d.OrderType ? kYes : kNo), QString::number(d.Order),
             QString::number(d.Iteration ? 1 : 0));
}

QString UpdateSql(const QString &table, const TFieldDefinition &d)
{
    // Category and field name form the key, so they stay unchanged and pick the row to update.
    return QStringLiteral("UPDATE %1 SET FIELD_DISPLAY_NAME = %2, FIELD_TYPE = %3, FIELD_WIDTH = %4, "
                          "FIELD_DISPLAY_WIDTH = %5, FIELD_FIND_TYPE = %6, FIELD_ORDER_TYPE = %7, FIELD_ORDER = %8, "
                          "FIELD_ITERATION = %9")
               .arg(table, Engine::QuotedStr(d.DisplayName), Engine::QuotedStr(d.FieldType),
                    QString::number(d.FieldWidth), QString::number(d.DisplayWidth), Engine::QuotedStr(d.FindType),
                    Engine::QuotedStr(d.OrderType ? kYes : kNo), QString::number(d.Order),
                    QString::number(d.Iteration ? 1 : 0))
        + CategoryCondition(d.ArchiveTypeId) + QStringLiteral(" AND FIELD_NAME = ") + Engine::QuotedStr(d.FieldName);
}

QString DeleteSql(const QString &table, const QString &code, const QString &column)
{
    return QStringLiteral("DELETE FROM ") + table + CategoryCondition(code) + QStringLiteral(" AND FIELD_NAME = ")
           + Engine::QuotedStr(column);
}

// Key column of a key slot (1, 2, 21); empty for the others.
QString KeyColumnOfSlot(int slot)
{
    switch (slot) {
    case 1:
        return QStringLiteral("ARCHIVE_ID");
    case 2:
        return QStringLiteral("ARCHIVE_NAME");
    case kSlotCount:
        return QStringLiteral("TEXT_NOTE");
    default:
        return {};
    }
}

} // namespace

// Built once, on the first call, and kept for the whole run; pointers and references into it stay
// valid.
const QList<TPoolColumn> &Pool()
{
    static const QList<TPoolColumn> pool = BuildPool();
    return pool;
}

QStringList ChoiceTexts()
{
    QStringList texts;
    for (const TPoolColumn &c : Pool())
        texts << c.ChoiceText;
    return texts;
}

int PoolIndex(const QString &fieldName)
{
    const QString base = BaseName(fieldName);
    const QList<TPoolColumn> &pool = Pool();
    for (int i = 0; i < pool.size(); ++i) {
        if (pool[i].BaseName == base)
            return i;
    }
    // -1 when the name, prefix aside, is no pool column.
    return -1;
}

const TPoolColumn *PoolColumn(const QString &fieldName)
{
    const int i = PoolIndex(fieldName);
    return i < 0 ? nullptr : &Pool()[i];
}

// Out-of-range indices give an empty name. Index 23 with detail gives "DETAIL_ARCHIVE_NAME".
QString ColumnName(int poolIndex, bool detail)
{
    if (poolIndex < 0 || poolIndex >= Pool().size())
        return {};
    return ColumnPrefix(detail) + Pool()[poolIndex].BaseName;
}

QString ColumnPrefix(bool detail) { return detail ? kDetailPrefix : QString(); }

QString TableName(bool detail)
{
    return detail ? QStringLiteral("SYS_ARCHIVE_DETAIL_FIELD_TABLE") : QStringLiteral("SYS_ARCHIVE_FIELD_TABLE");
}

bool IsKeyColumn(const QString &fieldName)
{
    const TPoolColumn *c = PoolColumn(fieldName);
    // Number, name and note are the three key kinds, whichever table the name comes from.
    return c && (c->Kind == TColumnKind::Number || c->Kind == TColumnKind::Name || c->Kind == TColumnKind::Note);
}

TInputKindRule InputKindRule(int poolIndex)
{
    if (poolIndex < 0 || poolIndex >= Pool().size())
        return {};
    // Text columns get a default-constructed rule; dates must be chosen by list; every other kind
    // is entered directly.
    switch (Pool()[poolIndex].Kind) {
    case TColumnKind::Text:
        return {};
    case TColumnKind::Date:
        return {false, TInputKindRule::ByList};
    default:
        return {false, TInputKindRule::Direct};
    }
}

TFieldDefinitions Defaults(const QString &rootCode, bool detail)
{
    const QString s = QStringLiteral("String");
    if (detail) {
        // Detail categories start with the three key columns only; master categories also get a
        // date and two text columns searched by list ("DT").
        return {Row(rootCode, "DETAIL_ARCHIVE_ID", QStringLiteral("资料编号"), s, "T", 30, 20, 1, false),
                Row(rootCode, "DETAIL_ARCHIVE_NAME", QStringLiteral("资料名称"), s, "T", 180, 80, 2, false),
                Row(rootCode, "DETAIL_TEXT_NOTE", QStringLiteral("备注"), s, "T", 255, 120, kSlotCount, false)};
    }
    return {Row(rootCode, "ARCHIVE_ID", QStringLiteral("档案编号"), s, "T", 30, 20, 1, true),
            Row(rootCode, "ARCHIVE_NAME", QStringLiteral("档案名称"), s, "T", 180, 60, 2, true),
            Row(rootCode, "DATE_FIELD1", QStringLiteral("档案日期"), QStringLiteral("Date"), "D", 0, 10, 5, true),
            Row(rootCode, "TEXT_FIELD1", QStringLiteral("保密等级"), s, "DT", 50, 20, 6, true),
            Row(rootCode, "TEXT_FIELD2", QStringLiteral("存放位置"), s, "DT", 50, 20, 7, true),
            Row(rootCode, "TEXT_NOTE", QStringLiteral("档案备注"), s, "T", 255, 120, kSlotCount, true)};
}

// With *ok true, an empty result means the category has nothing stored. With *ok false, the query
// failed. Rows come in FIELD_ORDER order.
TFieldDefinitions Stored(const QString &rootCode, bool detail, bool *ok)
{
    TFieldDefinitions defs;
    try {
        auto q = OpenSQL(kDatabaseName, QStringLiteral("SELECT * FROM ") + TableName(detail)
                                            + CategoryCondition(rootCode) + QStringLiteral(" ORDER BY FIELD_ORDER"));
        while (q->next())
            defs << FromRecord(*q);
    } catch (const EDBEngineError &) {
        if (ok)
            *ok = false;
        return {};
    }
    if (ok)
        *ok = true;
    return defs;
}

bool EnsureStored(const QString &rootCode, bool detail)
{
    bool ok = false;
    // Stored rows are left alone; defaults are written only when the query worked and found none.
    if (!Stored(rootCode, detail, &ok).isEmpty())
        return true;
    if (!ok)
        return false;
    Engine::TTransaction transaction;
    for (const TFieldDefinition &d : Defaults(rootCode, detail)) {
        // Any failed insert returns before commit, so commit is reached only after every default
        // row was written.
        if (!ExecSQL(kDatabaseName, InsertSql(TableName(detail), d)))
            return false;
    }
    return transaction.commit();
}

const TFieldDefinition *Find(const TFieldDefinitions &defs, const QString &fieldName)
{
    for (const TFieldDefinition &d : defs) {
        // Case-insensitive; the pointer is into defs and lives only as long as defs does.
        if (d.FieldName.compare(fieldName, Qt::CaseInsensitive) == 0)
            return &d;
    }
    return nullptr;
}

TFieldDefinition InSlot(const TFieldDefinitions &defs, const QString &rootCode, bool detail, int slot)
{
    // Key slots are found by column name, since a key row's stored order may differ from its slot.
    const QString key = KeyColumnOfSlot(slot);
    if (!key.isEmpty()) {
        const QString column = ColumnPrefix(detail) + key;
        if (const TFieldDefinition *d = Find(defs, column))
            return *d;
        const TFieldDefinitions defaults = Defaults(rootCode, detail);
        // The defaults hold every key column for both tables, so this lookup finds its row; it is
        // copied out before defaults goes away.
        return *Find(defaults, column);
    }
    for (const TFieldDefinition &d : defs) {
        // Key columns are skipped, so a key row whose stored order equals a plain slot's number
        // does not show there too.
        if (d.Order == slot && !IsKeyColumn(d.FieldName))
            return d;
    }
    // An empty definition marks a slot with nothing in it.
    return {};
}

QStringList SlotTitles(const TFieldDefinitions &defs, const QString &rootCode, bool detail)
{
    QStringList titles;
    for (int slot = 1; slot <= kSlotCount; ++slot) {
        const TFieldDefinition d = InSlot(defs, rootCode, detail, slot);
        // An undefined slot shows kUndefined in place of a title.
        titles << (d.isDefined() ? d.DisplayName : kUndefined);
    }
    return titles;
}

TFieldDefinitions SortKeys(const TFieldDefinitions &defs)
{
    constexpr int kMaxSortKeys = 12;
    TFieldDefinitions keys;
    for (const TFieldDefinition &d : defs) {
        // Keeps the first twelve definitions marked for sorting, in the order of defs; the rest
        // are dropped.
        if (d.OrderType && keys.size() < kMaxSortKeys)
            keys << d;
    }
    return keys;
}

QString SortClause(const QString &fieldName, bool detail)
{
    // Only a column of the table is ever written into the statement.
    const QString table = detail ? QStringLiteral("KX_ARCHIVE_DETAIL_TABLE") : QStringLiteral("KX_ARCHIVE_MASTER_TABLE");
    const bool column = !fieldName.isEmpty() && Schema::FindColumn(table, fieldName);
    // An empty or unknown name falls back to the table's number column, for example
    // "DETAIL_ARCHIVE_ID" for the detail table.
    return QStringLiteral(" ORDER BY ") + (column ? fieldName.toUpper() : ColumnPrefix(detail) + QStringLiteral("ARCHIVE_ID"));
}

TFieldsDataArray SearchedStamps()
{
    TFieldsDataArray stamps = QuerySetup::StampFields();
    for (TFieldsData &stamp : stamps)
        stamp.EditorKind = stamp.CheckType == QStringLiteral("D") ? QStringLiteral("D") : QStringLiteral("T");
    return stamps;
}

QString CheckTypeOf(const QString &fieldType)
{
    // "Integer" and "Float" give "N", "Date" gives "D", and every other type, "String" included,
    // gives "C".
    if (fieldType == QStringLiteral("Integer") || fieldType == QStringLiteral("Float"))
        return QStringLiteral("N");
    if (fieldType == QStringLiteral("Date"))
        return QStringLiteral("D");
    return QStringLiteral("C");
}

TFieldsData ToFieldsData(const TFieldDefinition &definition)
{
    TFieldsData f;
    f.FieldName = definition.FieldName;
    f.DisplayLabel = definition.DisplayName;
    f.DisplayWidth = definition.DisplayWidth;
    f.CheckType = CheckTypeOf(definition.FieldType);
    f.EditorKind = definition.FindType;
    return f;
}

} // namespace FieldDefinitions

TFieldDefinitions LoadFieldDefinitions(const QString &rootCode, bool detail)
{
    bool ok = false;
    const TFieldDefinitions stored = FieldDefinitions::Stored(rootCode, detail, &ok);
    // ok is not consulted: a failed query shows the defaults just as an empty table does.
    return stored.isEmpty() ? FieldDefinitions::Defaults(rootCode, detail) : stored;
}

// ---- the slot dialog's OK ----

namespace {

using namespace FieldDefinitions;

// A refusal is for the user to correct, with the control to focus; Fail marks a database or
// argument error and sets no focus.
TSlotResult Refuse(const QString &message, TSlotResult::Focus focus)
{
    TSlotResult r;
    r.message = message;
    r.focus = focus;
    return r;
}

TSlotResult Fail(const QString &message)
{
    TSlotResult r;
    r.message = message;
    r.error = true;
    return r;
}

// The chosen column is defined in another slot under this title.
QString AlreadyDefined(const QString &title)
{
    return QStringLiteral("该字段已被定义为：") + title + QStringLiteral("\r\n不能重复定义");
}

const QString kSaveError = QStringLiteral("设置保存错误");
const QString kOpenError = QStringLiteral("数据库打开错误");

} // namespace

TFieldSlotEditor::TFieldSlotEditor(const QString &rootCode, bool detail) : m_rootCode(rootCode), m_detail(detail) {}

TFieldDefinition TFieldSlotEditor::Definition(int slot) const
{
    // Reloads the category's definitions from the database on each call.
    return InSlot(LoadFieldDefinitions(m_rootCode, m_detail), m_rootCode, m_detail, slot);
}

TSlotResult TFieldSlotEditor::Apply(int slot, const QString &oldColumn, const TSlotChoice &choice) const
{
    const QString table = TableName(m_detail);
    const QString title = choice.Title.trimmed();
    // Checked before anything else, since KeyColumnOfSlot and InSlot depend on a valid slot.
    if (slot < 1 || slot > kSlotCount)
        return Fail(QStringLiteral("字段类别错误"));

    if (title.isEmpty()) {
        // A disabled column list marks a key slot, and a key slot cannot be cleared.
        if (!choice.ListEnabled)
            return Refuse(QStringLiteral("该字段是关键字段,必须输入字段名称"), TSlotResult::TitleEdit);
        // Defaults are stored first, so deleting one column removes only that row and the
        // category's other defaults become real rows.
        if (!EnsureStored(m_rootCode, m_detail))
            return Fail(kSaveError);
        if (!oldColumn.isEmpty() && !ExecSQL(kDatabaseName, DeleteSql(table, m_rootCode, oldColumn)))
            return Fail(kSaveError);
        TSlotResult r;
        r.outcome = TSlotResult::Cleared;
        return r;
    }
    // Column, then input kind, then range; each refusal points the focus at the control to fix.
    if (choice.PoolIndex < 0)
        return Refuse(QStringLiteral("必须选择一个字段"), TSlotResult::ColumnList);
    if (choice.InputKind < 0)
        return Refuse(QStringLiteral("必须选择输入方式"), TSlotResult::InputKindList);
    if (choice.PoolIndex >= Pool().size())
        return Fail(QStringLiteral("字段类别错误"));

    const TPoolColumn &pool = Pool()[choice.PoolIndex];
    // The number column belongs only in slot 1 and the note column only in the last slot.
    if (pool.Kind == TColumnKind::Number && slot != 1)
        return Refuse(QStringLiteral("第一个字段才能是\"编号字段\""), TSlotResult::ColumnList);
    if (pool.Kind == TColumnKind::Note && slot != kSlotCount)
        return Refuse(QStringLiteral("最后一个字段才能是\"备注字段\""), TSlotResult::ColumnList);
    // Slot 2 holds the name, always defined there; found by column, it would otherwise turn up in
    // two slots.
    if (pool.Kind == TColumnKind::Name && slot != 2)
        return Refuse(AlreadyDefined(Definition(2).DisplayName), TSlotResult::ColumnList);
    const QString keyColumn = KeyColumnOfSlot(slot);
    // A key slot keeps its own column; only its title and options may change.
    if (!keyColumn.isEmpty() && pool.BaseName != keyColumn)
        return Refuse(QStringLiteral("该字段是关键字段,不能改变字段"), TSlotResult::ColumnList);

    const QString column = ColumnName(choice.PoolIndex, m_detail);
    // What the window showed while nothing was stored becomes real before the first change,
    // so that defining one slot does not drop the number, name and remark of the category.
    if (!EnsureStored(m_rootCode, m_detail))
        return Fail(kSaveError);
    const QString where = QStringLiteral(" WHERE ARCHIVE_TYPE_ID = ") + Engine::QuotedStr(m_rootCode);
    QVariant existing;
    try {
        // Counts other columns of the category that already carry this title; the chosen column
        // itself is excluded, so keeping a title is allowed.
        const double sameTitle =
            GetSQLNumber(kDatabaseName, QStringLiteral("SELECT Count(FIELD_NAME) FROM ") + table + where
                                            + QStringLiteral(" AND FIELD_DISPLAY_NAME = ") + Engine::QuotedStr(title)
                                            + QStringLiteral(" AND FIELD_NAME <> ") + Engine::QuotedStr(column));
        if (sameTitle > 0)
            return Refuse(QStringLiteral("字段名称重复"), TSlotResult::TitleEdit);
        // isValid below tells whether the chosen column already has a row; the row's first value
        // is its slot and the second its title.
        existing = GetSQLRow(kDatabaseName, QStringLiteral("SELECT FIELD_ORDER,FIELD_DISPLAY_NAME FROM ") + table
                                                + where + QStringLiteral(" AND FIELD_NAME = ")
                                                + Engine::QuotedStr(column));
    } catch (const EDBEngineError &) {
        return Fail(kOpenError);
    }
    // A key slot holds its column whatever slot number the row carries.
    if (existing.isValid() && keyColumn.isEmpty()) {
        const QVariantList row = existing.toList();
        // For example, choosing TEXT_FIELD3 for slot 8 while its row says slot 5 is refused,
        // naming the slot 5 title.
        if (int(MoneyToNumber(row.value(0).toString())) != slot) {
            return Refuse(AlreadyDefined(row.value(1).toString()), TSlotResult::ColumnList);
        }
    }

    TFieldDefinition d;
    d.ArchiveTypeId = m_rootCode;
    d.FieldName = column;
    d.DisplayName = title;
    d.FieldType = pool.FieldType;
    d.FieldWidth = pool.FieldWidth;
    d.DisplayWidth = pool.DisplayWidth;
    const bool byList = choice.InputKind == TInputKindRule::ByList;
    // Text columns chosen by list search as "DT"; every other case keeps the pool column's own
    // search kind.
    d.FindType = pool.Kind == TColumnKind::Text && byList ? QStringLiteral("DT") : pool.FindType;
    d.OrderType = choice.OrderType;
    // Only text columns are checked for repeats.
    d.Iteration = choice.Iteration && pool.FieldType == QStringLiteral("String");
    d.Order = slot;

    // Replacing the slot's column and writing the new row go together or not at all.
    Engine::TTransaction transaction;
    // Only a different column is deleted; when the slot keeps its column, the update below
    // rewrites that row.
    if (!oldColumn.isEmpty() && oldColumn.compare(column, Qt::CaseInsensitive) != 0
        && !ExecSQL(kDatabaseName, DeleteSql(table, m_rootCode, oldColumn)))
        return Fail(kSaveError);
    // An existing row is updated in place, otherwise a new one is inserted.
    const bool ok = ExecSQL(kDatabaseName, existing.isValid() ? UpdateSql(table, d) : InsertSql(table, d));
    // A failure returns before commit, so nothing of this change is committed.
    if (!ok || !transaction.commit())
        return Fail(kSaveError);
    TSlotResult r;
    r.outcome = TSlotResult::Saved;
    // The caller gets the written definition back to show it without reloading.
    r.saved = d;
    return r;
}
