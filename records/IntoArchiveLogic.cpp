/*
 * Moves intake rows into the archive register. SetUpList configures the intake list query, and
 * SetUpDestination configures the register query that rows are appended to. VerifyRow copies one
 * intake row into the register and deletes it from the intake in one transaction, noting when the
 * register gave it another number. VerifyCurrent does this for the list's current row and turns
 * the outcome into a message. VerifyAll runs it over many keys with periodic commits and collects
 * the register's check messages together with the other reasons.
 */
#include "records/IntoArchiveLogic.h"

#include "catalogue/ArchiveTypeLogic.h"
#include "data/EngineUnit.h"
#include "data/KXFun.h"
#include "data/KXQueryUnit.h"
#include "data/QuerySetupUnit.h"
#include "data/SessionUnit.h"
#include "records/ArchiveRegisterLogic.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include <optional>

namespace IntoArchive {

namespace {

// Separates the collected reasons; BatchVerifyMessage also puts it between its heading and the
// reasons.
const QString kSeparator = QStringLiteral("\n\r");

// A reason once in the collected reasons.
void Collect(QString &messages, const QString &message)
{
    // Duplicates are dropped, so three failed rows leave a single 数据保存过程发生错误 line.
    if (!messages.split(kSeparator).contains(message))
        messages += (messages.isEmpty() ? QString() : kSeparator) + message;
}

// The register's cache of appended rows stays small; after a rollback it also forgets the row.
void Reopen(TKXQuery &destination)
{
    // Closing and reopening drops the appended rows the query holds and runs its SQL again.
    destination.CloseQuery();
    destination.OpenQuery();
}

// Rows verified between two commits of a batch.
constexpr int kBatchCommit = 300;

} // namespace

QString TopLevelSql(bool allCategories, const QString &userId)
{
    // Users allowed every category get the plain top-child SQL; others get it limited to the
    // categories in their region rights, with their user id quoted.
    if (allCategories)
        return ArchiveTypeLogic::kTopChildSql;
    return ArchiveTypeLogic::kTopChildSql
           + QStringLiteral(" AND ARCHIVE_TYPE_ID IN (SELECT ARCHIVE_TYPE_ID FROM SYS_USER_REGION_RIGHT_TABLE "
                            "WHERE USE_ID = ")
           + Engine::QuotedStr(userId) + u')';
}

void SetUpList(TKXQuery &query, const TFieldDefinitions &definitions, bool autoNumber)
{
    ArchiveRegister::SetTable(query, kIntakeTable);
    query.SetFieldsData(ArchiveRegister::FieldList(definitions));
    query.SetCheckData({});
    // Intake rows get the register's numbering rules and key prefix, but no check rules.
    query.SetInsertData(Numbering::ArchiveInsertRules(
        autoNumber, ArchiveRegister::TitleOf(definitions, QStringLiteral("ARCHIVE_ID"), QStringLiteral("档案编号")),
        kKeyPrefix));
    query.SetEditData(QuerySetup::EditStamps());
}

void SetUpDestination(TKXQuery &destination, const TFieldDefinitions &definitions, bool autoNumber)
{
    // It is closed first so the new setup and SQL take effect at the next open, which VerifyRow
    // does when needed.
    destination.CloseQuery();
    ArchiveRegister::SetUpQuery(destination, definitions, autoNumber);
    destination.SetInsertData(Numbering::ArchiveInsertRules(
        autoNumber, ArchiveRegister::TitleOf(definitions, QStringLiteral("ARCHIVE_ID"), QStringLiteral("档案编号")),
        kKeyPrefix));
    destination.SetSql(kDestinationSql);
}

TVerifyOutcome VerifyRow(const QString &key, TKXQuery &destination, TNumberScope scope, QList<TRenumbered> *renumbered)
{
    QSqlQuery row(Engine::Database());
    // The whole intake row is read by its key; a missing row or a failed read gives Failed.
    row.prepare(QStringLiteral("SELECT * FROM ") + kIntakeTable + QStringLiteral(" WHERE ARCHIVE_RECORD_ID = ?"));
    row.addBindValue(key);
    if (!row.exec() || !row.next())
        return TVerifyOutcome::Failed;
    const QSqlRecord values = row.record();
    // The tests run within the numbering scope of the row's own category.
    if (!Numbering::SetArchiveRange(destination, scope, values.value(QStringLiteral("ARCHIVE_TYPE_ID")).toString()))
        return TVerifyOutcome::WrongCategory;
    QuerySetup::RenewStamps(destination);

    // The query is opened only when it is not already active, so a batch keeps one open query
    // between its reopenings.
    if (!destination.IsActive() && !destination.OpenQuery())
        return TVerifyOutcome::Failed;
    bool moved = false;
    {
        // On its own a transaction, inside a batch's a savepoint: a refused or failed row leaves
        // nothing behind either way.
        Engine::TTransaction unit;
        if (!unit.active())
            return TVerifyOutcome::Failed;
        if (!destination.AppendRecord())
            return TVerifyOutcome::Failed;
        // The row keeps its key, number, category, creator and dates.
        for (int i = 0; i < values.count(); ++i) {
            // Only columns the register also has are copied; columns found only in the intake are
            // dropped.
            if (destination.HasField(values.fieldName(i)))
                destination.SetFieldValue(values.fieldName(i), values.value(i));
        }
        // A refused save cancels the pending append and returns Refused. VerifyAll adds no reason
        // of its own for that outcome.
        if (!destination.SaveRecord()) {
            destination.CancelRecord();
            return TVerifyOutcome::Refused;
        }
        QSqlQuery remove(Engine::Database());
        remove.prepare(QStringLiteral("DELETE FROM ") + kIntakeTable + QStringLiteral(" WHERE ARCHIVE_RECORD_ID = ?"));
        remove.addBindValue(key);
        // The row counts as moved only if exactly one intake row was deleted and the commit
        // succeeded.
        moved = remove.exec() && remove.numRowsAffected() == 1 && unit.commit();
    }
    // The part not kept is undone before the list is read again (a failed statement ends what a
    // server's transaction may still do).
    if (!moved) {
        Reopen(destination);
        return TVerifyOutcome::Failed;
    }
    // The row's intake number is compared with the one the register now holds. They differ when
    // the insert rules gave it a new number, for example intake A-001 saved as A-002, and the pair
    // is then listed.
    const QString number = values.value(QStringLiteral("ARCHIVE_ID")).toString();
    const QString given = destination.FieldText(QStringLiteral("ARCHIVE_ID"));
    if (renumbered && given != number)
        renumbered->append({values.value(QStringLiteral("ARCHIVE_NAME")).toString(), number, given});
    return TVerifyOutcome::Moved;
}

TVerifyResult VerifyCurrent(TKXQuery &list, TKXQuery &destination, const TFieldDefinitions &definitions,
                            bool autoNumber)
{
    TVerifyResult result;
    // With an inactive list, a row being edited or an empty list, nothing is verified and the
    // result is empty, so callers show no message.
    if (!list.IsActive() || list.IsEditing() || list.IsEmpty())
        return result;
    SetUpDestination(destination, definitions, autoNumber);
    const TVerifyOutcome outcome = VerifyRow(list.FieldText(QStringLiteral("ARCHIVE_RECORD_ID")), destination,
                                             Numbering::ScopeFromValue(TypeDigits), &result.renumbered);
    // The list is refreshed whatever the outcome, so a moved row drops out of it.
    list.Refresh();
    switch (outcome) {
    case TVerifyOutcome::Moved:
        result.moved = true;
        break;
    case TVerifyOutcome::WrongCategory:
        result.message = QStringLiteral("错误的档案类别");
        break;
    case TVerifyOutcome::Refused:
    case TVerifyOutcome::Failed:
        result.message = QStringLiteral("数据保存过程发生错误");
        break;
    }
    return result;
}

TBatchVerifyResult VerifyAll(const QStringList &keys, TKXQuery &destination, TNumberScope scope, TProgress &progress)
{
    TBatchVerifyResult result;
    destination.CollectCheckMessages = true;
    destination.CheckMessages.clear();
    // The maximum is one less than the key count and never below zero, while the position counts
    // moved rows.
    progress.SetMaximum(std::max<qsizetype>(keys.size() - 1, 0));
    QString other;
    // Each row is a unit of its own; the rows moved are committed together every few hundred.
    std::optional<Engine::TTransaction> transaction(std::in_place);
    for (int i = 0; i < keys.size(); ++i) {
        if (progress.StopPressed()) {
            result.stopped = true;
            break;
        }
        // Every 300 rows (i = 300, 600, …) the open transaction is committed and a new one begun.
        // A failed commit is collected as a reason, and the loop goes on.
        if (i > 0 && i % kBatchCommit == 0) {
            if (!transaction->commit())
                Collect(other, QStringLiteral("数据保存过程发生错误"));
            transaction.reset();
            transaction.emplace();
        }
        // Every 50 rows the register query is reopened to keep its cache of appended rows small.
        if (i > 0 && i % 50 == 0)
            Reopen(destination);
        switch (VerifyRow(keys.at(i), destination, scope, &result.renumbered)) {
        case TVerifyOutcome::Moved:
            progress.SetPosition(++result.moved);
            break;
        case TVerifyOutcome::Refused:
            break;
        case TVerifyOutcome::WrongCategory:
            Collect(other, QStringLiteral("错误的档案类别"));
            break;
        case TVerifyOutcome::Failed:
            Collect(other, QStringLiteral("数据保存过程发生错误"));
            break;
        }
    }
    // The last transaction is committed after a stop as well, so the rows moved before it are
    // kept.
    if (!transaction->commit())
        Collect(other, QStringLiteral("数据保存过程发生错误"));
    // The register's check messages come first, followed by the other reasons, each reason only
    // once.
    result.messages = destination.CheckMessages;
    for (const QString &message : other.split(kSeparator, Qt::SkipEmptyParts))
        Collect(result.messages, message);
    // Collecting is switched off and the list cleared, so later saves on this query collect
    // nothing.
    destination.CollectCheckMessages = false;
    destination.CheckMessages.clear();
    return result;
}

QString BatchVerifyMessage(const TBatchVerifyResult &result)
{
    if (result.messages.isEmpty())
        return QStringLiteral("数据导入审核完成");
    return QStringLiteral("数据导入审核完成,没导入的资料是下面的原因造成的") + kSeparator + result.messages;
}

QStringList RenumberedLines(const QList<TRenumbered> &rows, const QString &numberTitle, const QString &nameTitle)
{
    // With nothing to list there are no lines and reportVerified opens no window. Otherwise there
    // is a heading, then one line per renumbered row showing the old and new number.
    if (rows.isEmpty())
        return {};
    QStringList lines{QStringLiteral("下面档案的") + numberTitle + QStringLiteral("在档案库里已经有了,审核时改成了新的")
                      + numberTitle + QStringLiteral(":")};
    for (const TRenumbered &row : rows)
        lines << nameTitle + QStringLiteral(":") + row.name + QStringLiteral("  ") + numberTitle + QStringLiteral(":")
                     + row.from + QStringLiteral(" → ") + row.to;
    return lines;
}

bool DeleteListed(const QString &whereCondition)
{
    // The list SQL for the condition is wrapped in a derived table, and its keys are deleted from
    // the intake; ExecSQL's result is returned.
    return ExecSQL(kDatabaseName, QStringLiteral("DELETE FROM ") + kIntakeTable
                                      + QStringLiteral(" WHERE ARCHIVE_RECORD_ID IN (SELECT ARCHIVE_RECORD_ID FROM (")
                                      + ArchiveRegister::ListSql(whereCondition, kIntakeTable) + QStringLiteral("))"));
}

} // namespace IntoArchive
