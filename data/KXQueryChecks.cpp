// Validation of the described fields and the SQL checks run before a row is written.
#include "data/KXQueryPrivate.h"

#include "data/EngineUnit.h"
#include "data/KXFun.h"
#include "data/KXQueryModel.h"
#include "data/SchemaUnit.h"

#include <QSqlQuery>
#include <QSqlRecord>

using namespace KXQueryPrivate;

// Moves focus to the field's edit control. It uses the control named in the field description when
// there is one; otherwise the host finds the control by field name. Without a host nothing
// happens.
void TKXQuery::Impl::FocusField(TKXQuery &q, const QString &field)
{
    if (!q.Host)
        return;
    const TFieldsData *d = q.FieldDescription(field);
    if (d && d->Control)
        q.Host->FocusControl(d->Control);
    else
        q.Host->FocusFieldControl(field);
}

// Walks the field descriptions in order and stops at the first fault, showing one message and
// focusing that field. Descriptions whose field the dataset lacks are skipped.
bool TKXQuery::Impl::ValidateFields(TKXQuery &q)
{
    for (const TFieldsData &d : std::as_const(q.m_fieldsData)) {
        if (!q.HasField(d.FieldName))
            continue;
        const QString label = d.DisplayLabel.isEmpty() ? d.FieldName : d.DisplayLabel;
        const QString text = q.FieldText(d.FieldName).trimmed();
        QString message;
        if (text.isEmpty()) {
            // A required field counts as empty only when its control's text is blank too (or there
            // is no control or host), so text typed in the control but not yet in the field is not
            // refused.
            if (d.Required && (!d.Control || !q.Host || q.Host->ControlText(d.Control).trimmed().isEmpty()))
                message = label + "必须有一个值";
        } else if (d.CheckType.compare("N", Qt::CaseInsensitive) == 0) {
            if (!Engine::IsNumber(text))
                message = label + "是错误的数据";
        } else if (d.CheckType.compare("D", Qt::CaseInsensitive) == 0) {
            // A date read in any form ParseDate accepts is written back in ISO form (yyyy-MM-dd),
            // so later checks and the save see one format.
            const QDate date = Engine::ParseDate(text);
            if (!date.isValid())
                message = label + "是错误的数据";
            else
                q.SetFieldValue(d.FieldName, date.toString(Qt::ISODate));
        }
        if (!message.isEmpty()) {
            ShowInfo(message);
            FocusField(q, d.FieldName);
            return false;
        }
    }
    return true;
}

// Checks the edit buffer against the table's schema before writing. For an existing row, only
// values whose text differs from the snapshot taken when editing began are checked, so a stored
// value already out of range does not block an unrelated edit. With no table name, nothing is
// checked.
bool TKXQuery::Impl::CheckStoredValues(TKXQuery &q, bool isNew)
{
    if (q.m_tableName.isEmpty())
        return true;
    const QStringList &names = q.m_model->FieldNames();
    // Field names and buffer values are paired by position, and the loop stops at the shorter
    // list.
    for (int i = 0; i < names.size() && i < q.m_buffer.size(); ++i) {
        const QString text = VariantText(q.m_buffer.at(i));
        if (!isNew && i < q.m_snapshot.size() && text == VariantText(q.m_snapshot.at(i)))
            continue;
        const Schema::Column *column = Schema::FindColumn(q.m_tableName, names.at(i));
        if (!column)
            continue;
        const TFieldsData *d = q.FieldDescription(names.at(i));
        const QString label = d && !d->DisplayLabel.isEmpty() ? d->DisplayLabel : names.at(i);
        const bool empty = text.trimmed().isEmpty();
        QString message;
        switch (column->type) {
        case Schema::ColType::Text:
            // Width is counted in GBK bytes, so a width of 20 holds 20 Latin letters or 10 Chinese
            // characters, which is why the message halves it.
            if (!IsStorableText(text))
                message = UnstorableMessage(label);
            else if (column->width > 0 && GbkBytes(text) > column->width)
                message = label + "数据太大,不能保存数据\r\n最多可以输入" + QString::number(column->width)
                          + "个英文字符或" + QString::number(column->width / 2) + "个汉字";
            break;
        case Schema::ColType::Number:
        case Schema::ColType::Integer:
            // Empty numbers and dates pass here; whether a value is required is decided in
            // ValidateFields.
            if (!empty && !Engine::IsNumber(text))
                message = label + "是错误的数据";
            break;
        case Schema::ColType::Date:
            if (!empty && !Engine::ParseDate(text).isValid())
                message = label + "是错误的数据";
            break;
        case Schema::ColType::Blob:
            break;
        }
        if (!message.isEmpty()) {
            ShowInfo(message);
            FocusField(q, names.at(i));
            return false;
        }
    }
    return true;
}

// The check's statement; empty when a term with SkipWhenEmpty has no value. changed tells
// whether a term's field differs from the text it had when editing started.
QString TKXQuery::Impl::CheckSql(const TKXQuery &q, const TCheckData &check, bool *changed)
{
    QStringList terms;
    *changed = false;
    for (const TCheckTerm &t : check.Terms) {
        if (t.DataField.isEmpty() || t.Column.isEmpty())
            continue;
        const QString fieldText = q.FieldText(t.DataField);
        // A fixed value replaces the field's text in the statement, but changed still compares the
        // field's own text with OldValue.
        const QString value = t.FixedValue.isEmpty() ? fieldText : t.FixedValue;
        if (value.isEmpty() && check.SkipWhenEmpty)
            return {};
        if (fieldText != t.OldValue)
            *changed = true;
        const QString type = t.ValueType.toUpper();
        // A number is written as MoneyToNumber's result with up to 17 significant digits. A value
        // that does not read as a number is quoted, so the statement still runs and simply finds
        // no match.
        if (type == "N")
            terms << t.Column + "="
                         + (Engine::IsNumber(value) ? QString::number(MoneyToNumber(value), 'g', 17)
                                                    : Engine::QuotedStr(value));
        else if (type == "D")
            terms << t.Column + "="
                         + (Engine::ParseDate(value).isValid() ? Engine::SqlDate(value)
                                                               : Engine::QuotedStr(value));
        else
            terms << t.Column + "=" + Engine::QuotedStr(value);
    }
    // For example, terms CODE='A1' and YEAR=2024 give SqlHead + "CODE='A1' and YEAR=2024" +
    // SqlTail.
    return check.SqlHead + terms.join(QStringLiteral(" and ")) + check.SqlTail;
}

// When messages are collected, they gather in CheckMessages separated by "\n\r". A message already
// in the list is not added again, so one fault met by several rows is listed once.
void TKXQuery::Impl::Report(TKXQuery &q, const QString &message)
{
    if (!q.CollectCheckMessages) {
        ShowInfo(message);
        return;
    }
    const QString separator = QStringLiteral("\n\r");
    if (!q.CheckMessages.split(separator).contains(message))
        q.CheckMessages += (q.CheckMessages.isEmpty() ? QString() : separator) + message;
}

// Copies the found row into the fields named in AssignFields by position: the i-th name gets
// column i. With no row, or too few columns, the field is set to a null value. Names the dataset
// lacks are skipped but still use up their position.
void TKXQuery::Impl::Assign(TKXQuery &q, const TCheckData &check, const QSqlQuery *found)
{
    if (check.AssignFields.trimmed().isEmpty())
        return;
    const QStringList fields = check.AssignFields.split(',');
    for (int i = 0; i < fields.size(); ++i) {
        const QString field = fields.at(i).trimmed();
        if (q.HasField(field))
            q.SetFieldValue(field, found && i < found->record().count() ? found->value(i) : QVariant());
    }
}

// Index of the insert entry that generates this field (kinds T, C, Y, M or D, case ignored), or -1
// when there is none.
int TKXQuery::Impl::GeneratedEntryOf(const TKXQuery &q, const QString &field)
{
    for (int i = 0; i < q.m_insertData.size(); ++i) {
        const TInsertData &e = q.m_insertData.at(i);
        if (e.FieldName.compare(field, Qt::CaseInsensitive) == 0 && IsGeneratedKind(e.Kind))
            return i;
    }
    return -1;
}

// Runs each check whose trigger field exists. A FailWhenFound check refuses when its query finds a
// row (a duplicate). Any other check needs a row and copies its values in through Assign. With
// hardOnly, only refusing duplicate checks run, which are the ones repeated under the save's lock.
bool TKXQuery::Impl::RunChecks(TKXQuery &q, bool isNew, bool hardOnly)
{
    QSqlDatabase db = Engine::Connection(q.m_databaseName);
    for (const TCheckData &check : std::as_const(q.m_checkData)) {
        if (check.SqlHead.isEmpty() || !q.HasField(check.TriggerField))
            continue;
        if (hardOnly && (!check.FailWhenFound || check.AskInstead))
            continue;
        // A generated number or key of a new row is checked and made again where it is written,
        // in the save's locked step: another program may take it in between.
        if (!hardOnly && isNew && check.FailWhenFound && !check.NoRegenerate && !check.AskInstead
            && GeneratedEntryOf(q, check.TriggerField) >= 0)
            continue;
        const bool duplicateCheck = check.FailWhenFound;
        bool regenerated = false;
        for (;;) {
            bool changed = false;
            const QString sql = CheckSql(q, check, &changed);
            // For an existing row, a duplicate check runs only if a term's field changed since
            // editing began; otherwise it would find the row itself.
            if (sql.isEmpty() || (duplicateCheck && !isNew && !changed))
                break;
            QSqlQuery found(db);
            if (!found.exec(Engine::TranslateSql(sql))) {
                ShowFailure(q, kEngineError);
                return false;
            }
            const bool any = found.next();
            // Equal values mean failure: either a duplicate was found, or a lookup found nothing.
            if (any != duplicateCheck) {
                if (!duplicateCheck)
                    Assign(q, check, any ? &found : nullptr);
                break;
            }
            // A generated value that is already taken is generated once more.
            const int entry = duplicateCheck && !check.NoRegenerate && !regenerated
                                  ? GeneratedEntryOf(q, check.TriggerField)
                                  : -1;
            if (entry >= 0) {
                regenerated = true;
                if (ApplyEntry(q, q.m_insertData.at(entry)) != Outcome::Ok)
                    return false;
                continue;
            }
            if (!check.AskInstead) {
                Report(q, check.Message);
                FocusField(q, check.TriggerField);
                return false;
            }
            // The statement last confirmed is remembered, so saving the same values again does not
            // ask the same question twice. A "no" answer forgets it.
            if (sql != q.m_lastConfirmedSql) {
                if (!AskYesNo(check.Message)) {
                    q.m_lastConfirmedSql.clear();
                    return false;
                }
                q.m_lastConfirmedSql = sql;
            }
            // Here a lookup found no row and the user accepted that, so the assigned fields are
            // cleared.
            if (!duplicateCheck)
                Assign(q, check, any ? &found : nullptr);
            break;
        }
    }
    return true;
}

// Runs in the save's locked step. A new row with GenerateOnSave gets all its generated values now,
// quietly, and any failure is reported here with one message. Then the refusing checks run again,
// unless the query is in BatchMode.
bool TKXQuery::Impl::CheckUnderLock(TKXQuery &q, bool isNew)
{
    if (isNew && q.GenerateOnSave && !ApplyInsertData(q, false)) {
        ShowInfo(QStringLiteral("自动数据生成过程发生错误"));
        return false;
    }
    return q.BatchMode || RunChecks(q, isNew, true);
}
