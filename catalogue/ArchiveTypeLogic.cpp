/*
 * Implements the category rules over KX_ARCHIVE_TYPE_TABLE. A category's code is its parent's code
 * plus a three-digit serial, and PRIOR_ID holds the parent's code, which is the root code for
 * first-level rows. NextCode and NextOrder read the highest serial and order among the siblings.
 * AddRefusal and DeleteRefusal check the limits and the dependent rows before the window acts, and
 * the builders below feed the window's query. The template functions keep SYS_PRINT_NAME_TABLE and
 * its files in step, and PrintList walks the table recursively.
 */
#include "catalogue/ArchiveTypeLogic.h"

#include "data/EngineUnit.h"
#include "data/KXFun.h"
#include "data/QuerySetupUnit.h"
#include "data/SessionUnit.h"
#include "data/ReportTemplateRowsUnit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace ArchiveTypeLogic {

namespace {
QString priorCondition(const QString &parentCode)
{
    // Siblings are found by PRIOR_ID, not by code prefix, so first-level categories are the rows
    // whose PRIOR_ID is the root code.
    return QStringLiteral("  PRIOR_ID = ") + Engine::QuotedStr(parentCode);
}

// The prefix a child's code starts with: nothing under the root.
QString codePrefix(const QString &parentCode)
{
    return parentCode == kRootCode ? QString() : parentCode;
}
} // namespace

int Level(const QString &code)
{
    // Each level adds three characters, so "001" is level 1 and "001002" is level 2. The root is
    // tested first because its four characters would otherwise give level 1.
    return code == kRootCode ? 0 : int(code.size() / 3);
}

bool ChildrenMayHaveChildren(const QString &code)
{
    // A level 2 code gives true, since its level 3 children may still get level 4 children. Level
    // 3 and level 4 codes give false.
    return Level(code) < kMaxLevel - 1;
}

QString NextCode(const QString &parentCode)
{
    const QString prefix = codePrefix(parentCode);
    const int n = int(prefix.size());
    // The serial is the three characters right after the prefix: from position 4 under "001", and
    // from position 1 under the root.
    const QString serialPart = QStringLiteral("SUBSTRING(ARCHIVE_TYPE_ID FROM %1 FOR 3)").arg(n + 1);
    QString sql = QStringLiteral("SELECT MAX(") + serialPart + QStringLiteral(") FROM KX_ARCHIVE_TYPE_TABLE WHERE ");
    if (n > 0)
        sql += QStringLiteral("SUBSTRING(ARCHIVE_TYPE_ID FROM 1 FOR %1) = %2 AND ")
                   .arg(QString::number(n), Engine::QuotedStr(prefix));
    sql += priorCondition(parentCode) + QStringLiteral(" AND ") + DigitsOnlyCondition(serialPart);
    const QString highest = GetSQLString(kDatabaseName, sql);
    // The text is padded with zeros and cut to three characters before it is read, so an empty
    // result gives "000" and serial 1. Example: a highest serial of "007" under "001" gives 8 and
    // the code "001008".
    const int serial = int(MoneyToNumber((highest + QStringLiteral("000000000")).left(3))) + 1;
    // Serial 1000 cannot fit in three digits. The empty result is what AddRefusal reports as the
    // serial limit.
    if (serial > kMaxSerial)
        return {};
    return prefix + ZeroPad(QString::number(serial), 3);
}

int NextOrder(const QString &parentCode)
{
    return int(GetSQLNumber(kDatabaseName,
                            QStringLiteral("SELECT MAX(ORDER_ID) FROM KX_ARCHIVE_TYPE_TABLE WHERE ")
                                + priorCondition(parentCode)))
           + 1;
}

QString AddRefusal(const QString &parentCode)
{
    // The level is checked first, so a level 4 parent is refused without a database query.
    if (Level(parentCode) >= kMaxLevel)
        return kLevelLimitMessage;
    if (NextCode(parentCode).isEmpty())
        return kSerialLimitMessage;
    return {};
}

QString DeleteRefusal(const QString &code, bool nodeHasChildren)
{
    // The root is never a stored row, so it is refused before any query runs.
    if (code == kRootCode)
        return kRootDeleteMessage;
    const QString quoted = Engine::QuotedStr(code);
    // The table decides too: a branch the tree has not read yet still holds its children.
    if (nodeHasChildren
        || GetSQLNumber(kDatabaseName, QStringLiteral("SELECT COUNT(ARCHIVE_TYPE_ID) FROM KX_ARCHIVE_TYPE_TABLE "
                                                      "WHERE PRIOR_ID = ")
                                           + quoted)
               > 0)
        return kHasChildrenMessage;
    // Archives waiting in the intake list are filed under their category as well.
    for (const QString &table : {QStringLiteral("KX_ARCHIVE_MASTER_TABLE"), QStringLiteral("KX_TARCHIVE_MASTER_TABLE")}) {
        if (GetSQLNumber(kDatabaseName, QStringLiteral("SELECT COUNT(ARCHIVE_TYPE_ID) FROM ") + table
                                            + QStringLiteral(" WHERE ARCHIVE_TYPE_ID =") + quoted)
            > 0)
            return kHasArchivesMessage;
    }
    return {};
}

QString RowSql(const QString &code)
{
    return QStringLiteral("SELECT  *  FROM  KX_ARCHIVE_TYPE_TABLE WHERE  ARCHIVE_TYPE_ID = ") + Engine::QuotedStr(code)
           + kOrderClause;
}

TFieldsDataArray FieldsData()
{
    using QuerySetup::Field;
    return TFieldsDataArray{Field(QStringLiteral("ARCHIVE_TYPE_NAME"), QStringLiteral("档案类别"), QStringLiteral("C"), true),
                            Field(QStringLiteral("ORDER_ID"), QStringLiteral("序号"), QStringLiteral("N"), true),
                            Field(QStringLiteral("NOTE"), QStringLiteral("备注"))}
           + QuerySetup::StampFields();
}

TCheckDataArray CheckData()
{
    using namespace QuerySetup;
    TCheckData check = Duplicate(kTableName, {Term(QStringLiteral("PRIOR_ID")), Term(QStringLiteral("ORDER_ID"), QStringLiteral("N"))},
                                 QStringLiteral("ORDER_ID"), kDuplicateOrderMessage);
    // A typed duplicate is refused, never silently renumbered.
    check.NoRegenerate = true;
    return {check};
}

TInsertDataArray InsertData(const QString &parentCode)
{
    using namespace QuerySetup;
    const QString siblings = priorCondition(parentCode);
    // Both counters get the same PRIOR_ID condition that NextCode and NextOrder use, and the code
    // counter also gets codePrefix, so a new row is numbered among its own siblings. PRIOR_ID is
    // fixed to the parent.
    return TInsertDataArray{Counter(QStringLiteral("ARCHIVE_TYPE_ID"), QStringLiteral("档案类别编号"), QStringLiteral("C"), 3,
                                    codePrefix(parentCode), siblings),
                            Counter(QStringLiteral("ORDER_ID"), QStringLiteral("序号"), QStringLiteral("C"), 0, {}, siblings),
                            Fixed(QStringLiteral("PRIOR_ID"), QStringLiteral("上级类别"), parentCode)}
           + CreateStamps();
}

QString ModifySql()
{
    // The where clause uses OLD_ARCHIVE_TYPE_ID, so the row is found by the code it had when read,
    // even when ARCHIVE_TYPE_ID is set to a new value.
    return QStringLiteral("update KX_ARCHIVE_TYPE_TABLE\n"
                          "set ARCHIVE_TYPE_ID = :ARCHIVE_TYPE_ID, ORDER_ID = :ORDER_ID,\n"
                          "  ARCHIVE_TYPE_NAME = :ARCHIVE_TYPE_NAME, PRIOR_ID = :PRIOR_ID, NOTE = :NOTE,\n"
                          "  CREATE_NAME = :CREATE_NAME, CREATE_DATE = :CREATE_DATE,\n"
                          "  EDIT_NAME = :EDIT_NAME, EDIT_DATE = :EDIT_DATE\n"
                          "where ARCHIVE_TYPE_ID = :OLD_ARCHIVE_TYPE_ID");
}

QString InsertSql()
{
    return QStringLiteral("insert into KX_ARCHIVE_TYPE_TABLE\n"
                          "(ARCHIVE_TYPE_ID, ORDER_ID, ARCHIVE_TYPE_NAME, PRIOR_ID, NOTE, CREATE_NAME, CREATE_DATE,"
                          " EDIT_NAME, EDIT_DATE)\n"
                          "values (:ARCHIVE_TYPE_ID, :ORDER_ID, :ARCHIVE_TYPE_NAME, :PRIOR_ID, :NOTE, :CREATE_NAME,"
                          " :CREATE_DATE, :EDIT_NAME, :EDIT_DATE)");
}

QString DeleteSql()
{
    return QStringLiteral("delete from KX_ARCHIVE_TYPE_TABLE\nwhere ARCHIVE_TYPE_ID = :OLD_ARCHIVE_TYPE_ID");
}

void CreateTemplates(const QString &code)
{
    // A template that cannot be made is left out; the category itself is saved already.
    CreateReportTemplates(code);
}

void DeleteTemplates(const QString &code)
{
    const QDir data(DataPath);
    // There is one pass per suffix: the category code alone, and the code with N, L, D or Q
    // appended, each form a PRINT_INDEX.
    for (const QString &suffix : {QString(), QStringLiteral("N"), QStringLiteral("L"), QStringLiteral("D"),
                                 QStringLiteral("Q")}) {
        const QString index = Engine::QuotedStr(code + suffix);
        try {
            auto q = OpenSQL(kDatabaseName,
                             QStringLiteral("SELECT PRINT_ID FROM SYS_PRINT_NAME_TABLE WHERE  PRINT_INDEX = ") + index);
            while (q->next()) {
                const QString file = q->value(0).toString();
                if (IsRemovableTemplateFile(DataPath, file))
                    QFile::remove(data.filePath(file));
            }
        } catch (const EDBEngineError &) {
            // The row still goes; a stray file does no harm.
        }
        // This delete is outside the try, so a database error here propagates and leaves the later
        // suffixes untouched.
        ExecSQL(kDatabaseName, QStringLiteral("DELETE FROM SYS_PRINT_NAME_TABLE WHERE  PRINT_INDEX = ") + index);
    }
}

// ---- the printed category list ----

namespace {

// Blanks after "n." so that names of up to 999 siblings start in one column.
QString AlignBlanks(int number, int siblings)
{
    const int digits = int(QString::number(siblings).size());
    // With 12 siblings, numbers 1 to 9 get one blank so that "3. " lines up with "12.". With a
    // three-digit count, 1 to 9 get two blanks and 10 to 99 get one.
    if (digits == 2)
        return number < 10 ? QStringLiteral(" ") : QString();
    if (digits == 3)
        return number < 10 ? QStringLiteral("  ") : number < 100 ? QStringLiteral(" ") : QString();
    return {};
}

void AddChildren(QList<TListRow> &list, const QString &code, const QString &indent, bool numberColumn, int depth)
{
    // Four levels at most, whatever PRIOR_ID says.
    if (depth > kMaxLevel)
        return;
    auto q = OpenSQL(kDatabaseName, QStringLiteral("SELECT ARCHIVE_TYPE_ID,ARCHIVE_TYPE_NAME,NOTE,ORDER_ID FROM "
                                                   "KX_ARCHIVE_TYPE_TABLE WHERE PRIOR_ID = ")
                                        + Engine::QuotedStr(code) + kOrderClause);
    struct TChild {
        QString code, name, note;
    };
    QList<TChild> children;
    while (q->next())
        children << TChild{q->value(0).toString(), q->value(1).toString(), q->value(2).toString()};
    // All rows are copied and the query is released before recursing, so only one result set is
    // open at a time, however deep the walk goes.
    q.reset();
    for (int i = 0; i < children.size(); ++i) {
        const int number = i + 1;
        // With numberColumn the number is left out of the name. Otherwise "n." and the alignment
        // blanks go between the indent and the name.
        const QString name = numberColumn ? indent + children[i].name
                                          : indent + QString::number(number) + u'.'
                                                + AlignBlanks(number, int(children.size())) + children[i].name;
        list << TListRow{name, children[i].note};
        // Each level further down adds two more blanks to the indent and one to depth.
        AddChildren(list, children[i].code, indent + QStringLiteral("  "), numberColumn, depth + 1);
    }
}

} // namespace

QList<TListRow> PrintList(const QString &code, bool numberColumn)
{
    QList<TListRow> list;
    QString indent;
    if (code != kRootCode) {
        const QVariantList row =
            GetSQLRow(kDatabaseName, QStringLiteral("SELECT ARCHIVE_TYPE_NAME,NOTE FROM KX_ARCHIVE_TYPE_TABLE WHERE "
                                                    "ARCHIVE_TYPE_ID = ")
                                         + Engine::QuotedStr(code))
                .toList();
        // A code with no row prints no head line, but its children are still listed.
        if (row.size() == 2)
            list << TListRow{row[0].toString(), row[1].toString()};
        indent = QStringLiteral("  ");
    }
    // Depth starts one past the code's level. Under "001" the children are at depth 2, and the
    // walk stops after depth 4.
    AddChildren(list, code, indent, numberColumn, Level(code) + 1);
    return list;
}

} // namespace ArchiveTypeLogic
