#include "data/KXQueryUnit.h"

#include "data/EngineUnit.h"
#include "data/KXFun.h"
#include "data/KXQueryModel.h"
#include "data/SchemaUnit.h"
#include "data/SessionUnit.h"

#include <QDateTime>
#include <QHash>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <cmath>

namespace {

const QString kSaveError = QStringLiteral("数据保存过程发生错误");
const QString kDeleteError = QStringLiteral("数据删除过程发生错误");
const QString kEngineError = QStringLiteral("数据库操作过程发生错误");

using ValueMap = QHash<QString, QVariant>; // upper-case field name -> value

bool IsPlainName(const QString &name)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return re.match(name).hasMatch();
}

// A statement with :NAME parameters turned into positional ones, outside string literals.
struct PositionalSql {
    QString text;
    QStringList names; // upper case, in order
};

PositionalSql ToPositional(const QString &sql)
{
    PositionalSql out;
    for (int i = 0; i < sql.size();) {
        const QChar c = sql.at(i);
        if (c == '\'' || c == '"') {
            int j = sql.indexOf(c, i + 1);
            while (j >= 0 && j + 1 < sql.size() && sql.at(j + 1) == c)
                j = sql.indexOf(c, j + 2);
            j = j < 0 ? int(sql.size()) : j + 1;
            out.text += sql.mid(i, j - i);
            i = j;
        } else if (c == ':' && i + 1 < sql.size() && (sql.at(i + 1).isLetter() || sql.at(i + 1) == '_')) {
            int j = i + 1;
            while (j < sql.size() && (sql.at(j).isLetterOrNumber() || sql.at(j) == '_'))
                ++j;
            out.names << sql.mid(i + 1, j - i - 1).toUpper();
            out.text += '?';
            i = j;
        } else {
            out.text += c;
            ++i;
        }
    }
    return out;
}

// Runs an update statement: :OLD_X takes X from oldValues, :X from values.
bool ExecUpdate(QSqlQuery &q, const QString &statement, const ValueMap &values, const ValueMap &oldValues)
{
    const PositionalSql sql = ToPositional(statement);
    if (!q.prepare(Engine::TranslateSql(sql.text)))
        return false;
    for (const QString &name : sql.names) {
        if (name.startsWith(QLatin1String("OLD_")))
            q.addBindValue(oldValues.value(name.mid(4)));
        else
            q.addBindValue(values.value(name));
    }
    return q.exec();
}

// Time stamps "yymmddhhnnss" used as keys; never the same twice in one run, even within a second.
QString NextTimeStamp()
{
    static QDateTime last;
    QDateTime now = QDateTime::currentDateTime();
    now.setTime(QTime(now.time().hour(), now.time().minute(), now.time().second()));
    if (last.isValid() && now <= last)
        now = last.addSecs(1);
    last = now;
    return now.toString(QStringLiteral("yyMMddhhmmss"));
}

} // namespace

// The protocol's steps, kept out of the header.
struct TKXQuery::Impl {
    enum class Outcome { Ok, Refused, Error };

    // 'N', 'D' or 'C' for a field: the column's stored type first, then the description.
    static QChar ColumnKind(const TKXQuery &q, const QString &field)
    {
        if (!q.m_tableName.isEmpty()) {
            if (const Schema::Column *c = Schema::FindColumn(q.m_tableName, field)) {
                if (c->type == Schema::ColType::Number || c->type == Schema::ColType::Integer)
                    return 'N';
                if (c->type == Schema::ColType::Date)
                    return 'D';
                return 'C';
            }
        }
        if (const TFieldsData *d = q.FieldDescription(field)) {
            if (d->CheckType.compare("N", Qt::CaseInsensitive) == 0)
                return 'N';
            if (d->CheckType.compare("D", Qt::CaseInsensitive) == 0)
                return 'D';
        }
        const int i = q.m_model->FieldIndex(field);
        if (i >= 0) {
            switch (q.m_model->Record().field(i).metaType().id()) {
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::LongLong:
            case QMetaType::ULongLong:
            case QMetaType::Double:
            case QMetaType::Bool:
                return 'N';
            default:
                break;
            }
        }
        return 'C';
    }

    // What goes into the table for a field value: empty numbers and dates are NULL, typed
    // numbers become numbers, typed dates YYYY-MM-DD.
    static QVariant StorageValue(const TKXQuery &q, const QString &field, const QVariant &value)
    {
        if (value.isNull() || value.typeId() != QMetaType::QString)
            return value;
        const QString text = value.toString();
        switch (ColumnKind(q, field).unicode()) {
        case 'N':
            if (text.trimmed().isEmpty())
                return {};
            if (Engine::IsNumber(text)) {
                const double n = MoneyToNumber(text);
                if (n == std::floor(n) && std::abs(n) < 1e15)
                    return qlonglong(n);
                return n;
            }
            return text;
        case 'D': {
            if (text.trimmed().isEmpty())
                return {};
            const QDate d = Engine::ParseDate(text);
            return d.isValid() ? QVariant(d.toString(Qt::ISODate)) : QVariant(text);
        }
        default:
            return text;
        }
    }

    static ValueMap ToMap(const TKXQuery &q, const QVariantList &values)
    {
        ValueMap map;
        const QStringList &names = q.m_model->FieldNames();
        for (int i = 0; i < names.size() && i < values.size(); ++i)
            map.insert(names.at(i).toUpper(), StorageValue(q, names.at(i), values.at(i)));
        return map;
    }

    static QVariantList StorageRow(const TKXQuery &q, const QVariantList &values)
    {
        QVariantList row;
        const QStringList &names = q.m_model->FieldNames();
        for (int i = 0; i < names.size() && i < values.size(); ++i)
            row << StorageValue(q, names.at(i), values.at(i));
        return row;
    }

    static QString TextOf(const TKXQuery &q, const QVariantList &values, const QString &field)
    {
        const int i = q.m_model->FieldIndex(field);
        return i >= 0 && i < values.size() ? VariantText(values.at(i)) : QString();
    }

    // "COL = value" in the SQL form of the column's kind.
    static QString Term(const QString &column, QChar kind, const QString &value)
    {
        if (value.trimmed().isEmpty())
            return kind == 'C' ? "(" + column + " IS NULL OR " + column + " = '')" : column + " IS NULL";
        if (kind == 'N' && Engine::IsNumber(value))
            return column + " = " + QString::number(MoneyToNumber(value), 'g', 17);
        if (kind == 'D' && Engine::ParseDate(value).isValid())
            return column + " = " + Engine::SqlDate(value);
        return column + " = " + Engine::QuotedStr(value);
    }

    // The row's key from the modify statement's "COL = :OLD_COL" terms, with the values given.
    static QString KeyCondition(const TKXQuery &q, const QVariantList &values)
    {
        QString modify = q.m_modifySql;
        modify.replace('\r', ' ').replace('\n', ' ');
        modify = modify.toUpper();
        static const QRegularExpression where(QStringLiteral("\\bWHERE\\b"));
        qsizetype at = -1;
        for (auto it = where.globalMatch(modify); it.hasNext();)
            at = it.next().capturedEnd();
        if (at < 0)
            return {};
        static const QRegularExpression term(QStringLiteral("([A-Z_][A-Z0-9_]*)\\s*=\\s*:OLD_([A-Z_][A-Z0-9_]*)"));
        QStringList terms;
        for (auto it = term.globalMatch(modify.mid(at)); it.hasNext();) {
            const auto m = it.next();
            const QString field = m.captured(2);
            terms << Term(m.captured(1), ColumnKind(q, field), TextOf(q, values, field));
        }
        return terms.join(QStringLiteral(" AND "));
    }

    // The update statement of one kind, naming TableName when UpDateTable asks for it.
    static QString Statement(const TKXQuery &q, const QString &statement)
    {
        if (!q.UpDateTable || q.m_tableName.isEmpty())
            return statement;
        static const QRegularExpression head(
            QStringLiteral("^(\\s*(?:insert\\s+into|update|delete\\s+from)\\s+)[A-Za-z0-9_.\"]+"),
            QRegularExpression::CaseInsensitiveOption | QRegularExpression::MultilineOption);
        QString out = statement;
        const auto m = head.match(out);
        if (m.hasMatch())
            out.replace(m.capturedStart(), m.capturedLength(), m.captured(1) + q.m_tableName);
        return out;
    }

    // ---- values for new rows ----

    static Outcome Counter(TKXQuery &q, const TInsertData &entry, const QString &kind)
    {
        if (!q.HasField(entry.FieldName))
            return Outcome::Ok;
        if (q.m_tableName.isEmpty()) {
            ShowInfo(q.objectName() + "必须有一个表名");
            return Outcome::Refused;
        }
        QString datePart;
        if (kind == "Y" || kind == "M") {
            const QString ym = q.YearMonth.isEmpty() ? WorkDate.left(7).remove('-') : q.YearMonth;
            datePart = ym.left(kind == "Y" ? 4 : 6);
        } else if (kind == "D") {
            datePart = q.DayStamp.left(8);
            if (datePart.isEmpty()) {
                ShowInfo(QStringLiteral("没有Day值"));
                return Outcome::Refused;
            }
        }
        const QString &f = entry.FieldName;
        const int n = int(entry.Prefix.size());
        const int d = int(datePart.size());
        const int width = entry.Digits - d; // digits of the counter itself
        QString sql;
        if (entry.Digits <= 0) {
            sql = "SELECT MAX(" + f + ") From " + q.m_tableName;
        } else {
            sql = QString("SELECT MAX(SubString(%1 FROM %2 FOR %3)) From %4")
                      .arg(f).arg(n + d + 1).arg(width).arg(q.m_tableName);
            QStringList conditions;
            if (n > 0)
                conditions << QString("SubString(%1 FROM 1 FOR %2) = ").arg(f).arg(n) + Engine::QuotedStr(entry.Prefix);
            if (d > 0)
                conditions << QString("SubString(%1 FROM %2 FOR %3) = ").arg(f).arg(n + 1).arg(d)
                                  + Engine::QuotedStr(datePart);
            if (!conditions.isEmpty())
                sql += " WHERE " + conditions.join(QStringLiteral(" AND  "));
        }
        if (!entry.Condition.isEmpty())
            sql += (sql.contains(QLatin1String("WHERE")) ? " AND " : " WHERE ") + entry.Condition;

        QSqlQuery query(QSqlDatabase::database(q.m_databaseName));
        if (!query.exec(Engine::TranslateSql(sql)))
            return Outcome::Error;
        const QString max = query.next() ? VariantText(query.value(0)) : QString();
        QString value;
        if (entry.Digits <= 0) {
            value = entry.Prefix + QString::number(qlonglong(MoneyToNumber(max)) + 1);
        } else {
            if (width <= 0)
                return Outcome::Error;
            const qlonglong next = qlonglong(MoneyToNumber((max + "000000000").left(width))) + 1;
            if (QString::number(next).size() > width) {
                ShowInfo(entry.Caption + "的自动编号已超过" + QString::number(width) + "位");
                return Outcome::Refused;
            }
            value = entry.Prefix + datePart + ZeroPad(QString::number(next), width);
        }
        q.SetFieldValue(f, value);
        return Outcome::Ok;
    }

    static bool IsGeneratedKind(const QString &kind)
    {
        static const QStringList kinds{"T", "C", "Y", "M", "D"};
        return kinds.contains(kind.toUpper());
    }

    static Outcome ApplyEntry(TKXQuery &q, const TInsertData &entry)
    {
        const QString kind = entry.Kind.toUpper();
        if (kind == "C" || kind == "Y" || kind == "M" || kind == "D")
            return Counter(q, entry, kind);
        if (!q.HasField(entry.FieldName))
            return Outcome::Ok;
        if (kind == "A") {
            if (entry.Value.isEmpty()) {
                ShowInfo(entry.Caption + "字段需插入的值是空的");
                return Outcome::Refused;
            }
            q.SetFieldValue(entry.FieldName, entry.Value);
        } else if (kind == "T") {
            q.SetFieldValue(entry.FieldName, entry.Prefix + NextTimeStamp());
        } else if (kind == "L") {
            q.SetFieldValue(entry.FieldName, entry.Value == QStringLiteral("是"));
        } else if (kind == "B") {
            if (!entry.SourceDataSet || !entry.SourceDataSet->HasField(entry.Value))
                return Outcome::Error;
            q.SetFieldValue(entry.FieldName, entry.SourceDataSet->FieldValue(entry.Value));
        } else {
            return Outcome::Error;
        }
        return Outcome::Ok;
    }

    static bool ApplyInsertData(TKXQuery &q, bool reportError)
    {
        for (const TInsertData &entry : std::as_const(q.m_insertData)) {
            const Outcome outcome = ApplyEntry(q, entry);
            if (outcome == Outcome::Refused)
                return false;
            if (outcome == Outcome::Error) {
                if (reportError)
                    ShowError(QStringLiteral("数据插入错误"));
                return false;
            }
        }
        return true;
    }

    // ---- validation ----

    static void FocusField(TKXQuery &q, const QString &field)
    {
        if (!q.Host)
            return;
        const TFieldsData *d = q.FieldDescription(field);
        if (d && d->Control)
            q.Host->FocusControl(d->Control);
        else
            q.Host->FocusFieldControl(field);
    }

    static bool ValidateFields(TKXQuery &q)
    {
        for (const TFieldsData &d : std::as_const(q.m_fieldsData)) {
            if (!q.HasField(d.FieldName))
                continue;
            const QString label = d.DisplayLabel.isEmpty() ? d.FieldName : d.DisplayLabel;
            const QString text = q.FieldText(d.FieldName).trimmed();
            QString message;
            if (text.isEmpty()) {
                if (d.Required && (!d.Control || !q.Host || q.Host->ControlText(d.Control).trimmed().isEmpty()))
                    message = label + "必须有一个值";
            } else if (d.CheckType.compare("N", Qt::CaseInsensitive) == 0) {
                if (!Engine::IsNumber(text))
                    message = label + "是错误的数据";
            } else if (d.CheckType.compare("D", Qt::CaseInsensitive) == 0) {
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

    // The check's statement; empty when a term with SkipWhenEmpty has no value. changed tells
    // whether a term's field differs from the text it had when editing started.
    static QString CheckSql(const TKXQuery &q, const TCheckData &check, bool *changed)
    {
        QStringList terms;
        *changed = false;
        for (const TCheckTerm &t : check.Terms) {
            if (t.DataField.isEmpty() || t.Column.isEmpty())
                continue;
            const QString fieldText = q.FieldText(t.DataField);
            const QString value = t.FixedValue.isEmpty() ? fieldText : t.FixedValue;
            if (value.isEmpty() && check.SkipWhenEmpty)
                return {};
            if (fieldText != t.OldValue)
                *changed = true;
            const QString type = t.ValueType.toUpper();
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
        return check.SqlHead + terms.join(QStringLiteral(" and ")) + check.SqlTail;
    }

    static void Report(TKXQuery &q, const QString &message)
    {
        if (!q.CollectCheckMessages) {
            ShowInfo(message);
            return;
        }
        const QString separator = QStringLiteral("\n\r");
        if (!q.CheckMessages.split(separator).contains(message))
            q.CheckMessages += (q.CheckMessages.isEmpty() ? QString() : separator) + message;
    }

    static void Assign(TKXQuery &q, const TCheckData &check, const QSqlQuery *found)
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

    static int GeneratedEntryOf(const TKXQuery &q, const QString &field)
    {
        for (int i = 0; i < q.m_insertData.size(); ++i) {
            const TInsertData &e = q.m_insertData.at(i);
            if (e.FieldName.compare(field, Qt::CaseInsensitive) == 0 && IsGeneratedKind(e.Kind))
                return i;
        }
        return -1;
    }

    static bool RunChecks(TKXQuery &q, bool isNew)
    {
        QSqlDatabase db = QSqlDatabase::database(q.m_databaseName);
        for (const TCheckData &check : std::as_const(q.m_checkData)) {
            if (check.SqlHead.isEmpty() || !q.HasField(check.TriggerField))
                continue;
            const bool duplicateCheck = check.FailWhenFound;
            bool regenerated = false;
            for (;;) {
                bool changed = false;
                const QString sql = CheckSql(q, check, &changed);
                if (sql.isEmpty() || (duplicateCheck && !isNew && !changed))
                    break;
                QSqlQuery found(db);
                if (!found.exec(Engine::TranslateSql(sql))) {
                    ShowInfo(kEngineError);
                    return false;
                }
                const bool any = found.next();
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
                if (sql != q.m_lastConfirmedSql) {
                    if (!AskYesNo(check.Message)) {
                        q.m_lastConfirmedSql.clear();
                        return false;
                    }
                    q.m_lastConfirmedSql = sql;
                }
                if (!duplicateCheck)
                    Assign(q, check, any ? &found : nullptr);
                break;
            }
        }
        return true;
    }

    // ---- writing ----

    enum class WriteResult { Written, Refused, Failed };

    // Writes one row to TableName found by key: an existing row is updated (an edited row whose
    // row is gone is refused), a new one inserted and read back. rowId receives the row's rowid.
    static WriteResult WriteThrough(TKXQuery &q, const QVariantList &values, const QString &key, bool isNew,
                                    qint64 *rowId)
    {
        QSqlDatabase db = QSqlDatabase::database(q.m_databaseName);
        Engine::TTransaction transaction(db);
        if (!transaction.active())
            return WriteResult::Failed;
        QSqlQuery writer(db);
        const QString select = "SELECT * FROM " + q.m_tableName + "  WHERE " + key;
        if (!writer.exec(Engine::TranslateSql(select)))
            return WriteResult::Failed;
        const QSqlRecord columns = writer.record();
        const bool found = writer.next();
        ValueMap oldValues;
        ValueMap newValues;
        if (found) {
            for (int i = 0; i < columns.count(); ++i)
                oldValues.insert(columns.fieldName(i).toUpper(), writer.value(i));
            newValues = oldValues;
        }
        writer.finish();
        const ValueMap visible = ToMap(q, values);
        for (int i = 0; i < columns.count(); ++i) {
            const QString name = columns.fieldName(i).toUpper();
            if (visible.contains(name))
                newValues.insert(name, visible.value(name));
        }

        QSqlQuery exec(db);
        if (found) {
            if (isNew) {
                // A new row never replaces a stored one.
                ShowInfo(QStringLiteral("该记录已经存在，不能作为新记录保存"));
                return WriteResult::Refused;
            }
            const QString statement = q.m_modifySql.trimmed().isEmpty()
                                          ? GeneratedUpdate(q, columns, key)
                                          : Statement(q, q.m_modifySql);
            if (!ExecUpdate(exec, statement, newValues, oldValues) || exec.numRowsAffected() < 1)
                return WriteResult::Failed;
        } else {
            if (!isNew) {
                ShowInfo(QStringLiteral("该记录已被其它用户删除或在其它窗口被删除"));
                return WriteResult::Refused;
            }
            const QString statement = q.m_insertSql.trimmed().isEmpty() ? GeneratedInsert(q, columns, visible)
                                                                         : Statement(q, q.m_insertSql);
            if (!ExecUpdate(exec, statement, newValues, {}))
                return WriteResult::Failed;
        }
        if (isNew) {
            // Read the new row back by its key.
            if (!writer.exec(Engine::TranslateSql("SELECT rowid FROM " + q.m_tableName + "  WHERE " + key)))
                return WriteResult::Failed;
            if (!writer.next()) {
                ShowInfo(QStringLiteral("数据保存过程发生错误,可能数据库索引已损坏，请先修复损坏的数据库索引"));
                return WriteResult::Refused;
            }
            *rowId = writer.value(0).toLongLong();
            writer.finish();
        }
        return transaction.commit() ? WriteResult::Written : WriteResult::Failed;
    }

    // Statements for a query that was given none: every column the row and the table share.
    static QString GeneratedUpdate(const TKXQuery &q, const QSqlRecord &columns, const QString &key)
    {
        QStringList sets;
        for (int i = 0; i < columns.count(); ++i) {
            if (q.HasField(columns.fieldName(i)))
                sets << columns.fieldName(i) + " = :" + columns.fieldName(i);
        }
        return "UPDATE " + q.m_tableName + " SET " + sets.join(", ") + " WHERE " + key;
    }

    static QString GeneratedInsert(const TKXQuery &q, const QSqlRecord &columns, const ValueMap &visible)
    {
        QStringList names;
        for (int i = 0; i < columns.count(); ++i) {
            if (visible.contains(columns.fieldName(i).toUpper()))
                names << columns.fieldName(i);
        }
        return "INSERT INTO " + q.m_tableName + " (" + names.join(", ") + ") VALUES (:" + names.join(", :") + ")";
    }

    // A query without table name or key: its own update statements, keyed by the snapshot.
    static bool WriteByStatements(TKXQuery &q, const QVariantList &values, const QVariantList &oldValues,
                                  bool isNew)
    {
        const QString statement = Statement(q, isNew ? q.m_insertSql : q.m_modifySql);
        if (statement.trimmed().isEmpty())
            return false;
        QSqlDatabase db = QSqlDatabase::database(q.m_databaseName);
        Engine::TTransaction transaction(db);
        if (!transaction.active())
            return false;
        QSqlQuery exec(db);
        if (!ExecUpdate(exec, statement, ToMap(q, values), ToMap(q, oldValues)))
            return false;
        return transaction.commit();
    }

    static bool DeleteStored(TKXQuery &q, const QVariantList &oldValues)
    {
        QSqlDatabase db = QSqlDatabase::database(q.m_databaseName);
        QSqlQuery exec(db);
        const QString key = KeyCondition(q, oldValues);
        if (!q.m_tableName.isEmpty() && !key.isEmpty())
            return exec.exec(Engine::TranslateSql("DELETE FROM " + q.m_tableName + "  WHERE " + key));
        const QString statement = Statement(q, q.m_deleteSql);
        return !statement.trimmed().isEmpty() && ExecUpdate(exec, statement, {}, ToMap(q, oldValues));
    }
};

// ---------------------------------------------------------------------------

TKXQuery::TKXQuery(QObject *parent)
    : QObject(parent), m_databaseName(kDatabaseName), m_model(new TKXQueryModel(this))
{
}

TKXQuery::~TKXQuery() = default;

QString TKXQuery::VariantText(const QVariant &value)
{
    if (value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::Double: {
        const double d = value.toDouble();
        if (d == std::floor(d) && std::abs(d) < 1e15)
            return QString::number(qlonglong(d));
        return QString::number(d, 'g', 15);
    }
    case QMetaType::QByteArray:
        return {};
    default:
        return value.toString();
    }
}

void TKXQuery::SetSql(const QString &sql)
{
    if (IsActive())
        CloseQuery();
    m_sql = sql;
}

bool TKXQuery::SetTableName(const QString &name, bool replaceSql)
{
    if (!name.isEmpty() && !IsPlainName(name))
        return false;
    m_tableName = name;
    if (replaceSql && !name.isEmpty())
        SetSql("SELECT  *  FROM  " + name);
    return true;
}

void TKXQuery::SetUpdateSql(const QString &modifySql, const QString &insertSql, const QString &deleteSql)
{
    m_modifySql = modifySql;
    m_insertSql = insertSql;
    m_deleteSql = deleteSql;
}

const TFieldsData *TKXQuery::FieldDescription(const QString &fieldName) const
{
    for (const TFieldsData &d : m_fieldsData) {
        if (d.FieldName.compare(fieldName, Qt::CaseInsensitive) == 0)
            return &d;
    }
    return nullptr;
}

void TKXQuery::setState(State state)
{
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged(state);
}

void TKXQuery::moveTo(int row)
{
    m_currentRow = row;
    emit currentRowChanged(row);
    emit recordChanged();
    if (Handlers.AfterScroll)
        Handlers.AfterScroll();
}

bool TKXQuery::OpenQuery()
{
    if (QyDetail)
        QyDetail->CloseQuery();
    if (IsActive())
        return true;
    QString error;
    if (!m_model->Open(m_databaseName, m_sql, &error)) {
        ShowInfo(kEngineError);
        return false;
    }
    setState(State::Browse);
    m_bof = true;
    m_eof = m_model->Count() == 0;
    emit afterOpen();
    if (Handlers.AfterOpen)
        Handlers.AfterOpen();
    emit footerRefresh();
    moveTo(m_model->Count() > 0 ? 0 : -1);
    return true;
}

void TKXQuery::CloseQuery()
{
    if (!IsActive())
        return;
    m_buffer.clear();
    m_snapshot.clear();
    m_model->Close();
    m_currentRow = -1;
    m_bof = m_eof = true;
    setState(State::Closed);
    emit layoutReload();
    emit currentRowChanged(-1);
    emit recordChanged();
}

bool TKXQuery::Refresh()
{
    if (!IsActive() || IsEditing())
        return false;
    QString error;
    if (!m_model->Reload(&error)) {
        ShowInfo(kEngineError);
        return false;
    }
    emit footerRefresh();
    moveTo(std::min(m_currentRow < 0 ? 0 : m_currentRow, m_model->Count() - 1));
    return true;
}

int TKXQuery::RecordCount() const
{
    return IsActive() ? m_model->Count() : 0;
}

bool TKXQuery::SetCurrentRow(int row)
{
    if (!IsActive() || IsEditing() || row < 0 || row >= m_model->Count())
        return false;
    m_bof = m_eof = false;
    if (row != m_currentRow)
        moveTo(row);
    return true;
}

bool TKXQuery::First()
{
    const bool ok = SetCurrentRow(0);
    m_bof = true;
    m_eof = m_model->Count() == 0;
    return ok;
}

bool TKXQuery::Last()
{
    const bool ok = SetCurrentRow(m_model->Count() - 1);
    m_eof = true;
    return ok;
}

bool TKXQuery::Next()
{
    if (m_currentRow + 1 >= RecordCount()) {
        m_eof = true;
        return false;
    }
    return SetCurrentRow(m_currentRow + 1);
}

bool TKXQuery::Prior()
{
    if (m_currentRow <= 0) {
        m_bof = true;
        return false;
    }
    return SetCurrentRow(m_currentRow - 1);
}

QStringList TKXQuery::FieldNames() const
{
    return m_model->FieldNames();
}

bool TKXQuery::HasField(const QString &fieldName) const
{
    return IsActive() && m_model->FieldIndex(fieldName) >= 0;
}

int TKXQuery::FieldIndex(const QString &fieldName) const
{
    return m_model->FieldIndex(fieldName);
}

QVariant TKXQuery::FieldValue(const QString &fieldName) const
{
    const int i = m_model->FieldIndex(fieldName);
    if (!IsActive() || i < 0)
        return {};
    if (IsEditing())
        return m_buffer.value(i);
    return m_currentRow < 0 ? QVariant() : m_model->RowValues(m_currentRow).value(i);
}

QString TKXQuery::FieldText(const QString &fieldName) const
{
    return VariantText(FieldValue(fieldName));
}

bool TKXQuery::SetFieldValue(const QString &fieldName, const QVariant &value)
{
    const int i = m_model->FieldIndex(fieldName);
    if (!IsEditing() || i < 0 || i >= m_buffer.size())
        return false;
    m_buffer[i] = value;
    m_model->CurrentRowChanged(m_currentRow);
    emit fieldChanged(m_model->FieldNames().at(i));
    return true;
}

bool TKXQuery::SetFieldText(const QString &fieldName, const QString &text)
{
    return SetFieldValue(fieldName, text);
}

QVariant TKXQuery::ValueAt(int row, const QString &fieldName) const
{
    const int i = m_model->FieldIndex(fieldName);
    if (!IsActive() || i < 0)
        return {};
    return m_model->RowValues(row).value(i);
}

QAbstractItemModel *TKXQuery::Model() const
{
    return m_model;
}

double TKXQuery::FieldSum(const QString &fieldName) const
{
    return m_model->Sum(fieldName);
}

bool TKXQuery::HasCachedUpdates() const
{
    return m_model->HasPendingChanges();
}

bool TKXQuery::AppendRecord()
{
    if (!IsActive() || IsEditing())
        return false;
    if (QyMaster && QyMaster->IsEmpty()) {
        ShowInfo(QStringLiteral("主数据库页面没有数据纪录，从数据页面不能有新的纪录"));
        return false;
    }
    if (Handlers.BeforeInsert && !Handlers.BeforeInsert())
        return false;
    m_buffer.clear();
    for (int i = 0; i < m_model->FieldNames().size(); ++i)
        m_buffer << QVariant();
    m_snapshot.clear();
    m_rowBeforeInsert = m_currentRow;
    m_model->ShowInsertRow(true);
    m_currentRow = m_model->Count();
    setState(State::Insert);
    emit currentRowChanged(m_currentRow);
    emit recordChanged();
    for (TCheckData &check : m_checkData) {
        for (TCheckTerm &term : check.Terms)
            term.OldValue.clear();
    }
    if (Host)
        Host->SetGridEnabled(false);
    if (!BatchMode && Host && !ActiveControl.isEmpty())
        Host->FocusControlNamed(ActiveControl);
    if (!Impl::ApplyInsertData(*this, true)) {
        discardEdit();
        return false;
    }
    return true;
}

bool TKXQuery::EditRecord()
{
    if (!IsActive() || IsEditing() || m_currentRow < 0 || IsEmpty())
        return false;
    const QVariantList row = m_model->RowValues(m_currentRow);
    for (TCheckData &check : m_checkData) {
        if (check.SqlHead.isEmpty() || !HasField(check.TriggerField))
            continue;
        for (TCheckTerm &term : check.Terms) {
            if (!term.DataField.isEmpty())
                term.OldValue = Impl::TextOf(*this, row, term.DataField);
        }
    }
    if (Handlers.BeforeEdit && !Handlers.BeforeEdit())
        return false;
    m_buffer = row;
    m_snapshot = row;
    setState(State::Edit);
    if (Host)
        Host->SetGridEnabled(false);
    if (!BatchMode) {
        if (Host && !ActiveControl.isEmpty())
            Host->FocusControlNamed(ActiveControl);
        for (const TEditData &e : std::as_const(m_editData))
            SetFieldValue(e.FieldName, e.Value);
        if (Host && !ActiveControl.isEmpty())
            Host->ColorControlNamed(ActiveControl, ColorOnFocus);
    }
    emit recordChanged();
    return true;
}

bool TKXQuery::SaveRecord()
{
    if (!IsEditing())
        return false;
    const bool isNew = m_state == State::Insert;
    if (isNew && GenerateOnSave && !Impl::ApplyInsertData(*this, false)) {
        ShowInfo(QStringLiteral("自动数据生成过程发生错误"));
        return false;
    }
    if (!BatchMode && (!Impl::ValidateFields(*this) || !Impl::RunChecks(*this, isNew)))
        return false;

    const QString key = Impl::KeyCondition(*this, isNew ? m_buffer : m_snapshot);
    const QVariantList stored = Impl::StorageRow(*this, m_buffer);
    enum class Path { Local, ByKey, ByStatements } path = Path::ByStatements;
    if (LocalOnly)
        path = Path::Local;
    else if (!m_tableName.isEmpty() && !key.isEmpty())
        path = Path::ByKey;
    // A row kept in the cache only is posted all the same: the window still prepares it.
    if (Handlers.BeforePost && !Handlers.BeforePost())
        return false;
    qint64 rowId = 0;
    if (path == Path::ByKey) {
        const Impl::WriteResult result = Impl::WriteThrough(*this, m_buffer, key, isNew, &rowId);
        if (result == Impl::WriteResult::Refused)
            return false;
        if (result == Impl::WriteResult::Failed) {
            ShowInfo(kSaveError);
            return false;
        }
    } else if (path == Path::ByStatements && !Impl::WriteByStatements(*this, m_buffer, m_snapshot, isNew)) {
        if (Handlers.OnUpdateError)
            Handlers.OnUpdateError();
        else
            ShowInfo(kSaveError);
        return false;
    }

    // The row is stored: the list shows it as written.
    m_state = State::Browse;
    int row = m_currentRow;
    if (isNew) {
        m_model->ShowInsertRow(false);
        if (path == Path::Local) {
            m_model->PostLocal(-1, {}, stored);
            row = m_model->Count() - 1;
        } else {
            const bool named = m_model->IdentityTable().compare(m_tableName, Qt::CaseInsensitive) == 0;
            row = m_model->RowInserted(path == Path::ByKey && named ? rowId : 0, stored);
        }
    } else if (path == Path::Local) {
        m_model->PostLocal(m_currentRow, m_snapshot, stored);
    } else {
        m_model->RowWritten(m_currentRow, stored);
    }
    if (row < 0)
        row = std::min(m_rowBeforeInsert < 0 ? 0 : m_rowBeforeInsert, m_model->Count() - 1);
    m_buffer.clear();
    m_snapshot.clear();
    m_currentRow = row;
    m_bof = m_eof = false;
    emit stateChanged(m_state);
    if (Host)
        Host->SetGridEnabled(true);
    emit footerRefresh();
    emit currentRowChanged(m_currentRow);
    emit recordChanged();
    return true;
}

void TKXQuery::discardEdit()
{
    if (m_state == State::Insert) {
        m_model->ShowInsertRow(false);
        m_currentRow = std::min(m_rowBeforeInsert, m_model->Count() - 1);
    }
    m_buffer.clear();
    m_snapshot.clear();
    setState(State::Browse);
    if (Host)
        Host->SetGridEnabled(true);
    m_model->CurrentRowChanged(m_currentRow);
    emit currentRowChanged(m_currentRow);
    emit recordChanged();
}

void TKXQuery::CancelRecord()
{
    if (IsEditing())
        discardEdit();
    else if (Host && IsActive())
        Host->SetGridEnabled(true);
    BatchMode = false;
    LocalOnly = false;
    emit footerRefresh();
}

bool TKXQuery::DeleteRecord()
{
    // The flag covers one call only, even a refused one, so no later delete goes unasked.
    const bool confirm = !NoDeleteConfirm;
    NoDeleteConfirm = false;
    if (!IsActive() || IsEditing() || m_currentRow < 0 || IsEmpty())
        return false;
    if (confirm && !AskYesNo(QStringLiteral("请确认是否删除")))
        return false;
    const bool local = LocalOnly;
    BatchMode = false;
    LocalOnly = false;
    m_snapshot = m_model->RowValues(m_currentRow);
    if (local) {
        m_model->DeleteLocal(m_currentRow, m_snapshot);
    } else {
        // The table first: a row that could not be deleted stays in the list.
        if (!Impl::DeleteStored(*this, m_snapshot)) {
            m_snapshot.clear();
            ShowInfo(kDeleteError);
            return false;
        }
        m_model->RowDeleted(m_currentRow);
    }
    m_snapshot.clear();
    emit footerRefresh();
    const int count = m_model->Count();
    m_eof = count == 0;
    moveTo(count == 0 ? -1 : std::min(m_currentRow, count - 1));
    return true;
}

bool TKXQuery::ApplyCachedUpdates()
{
    const QList<TKXQueryModel::PendingChange> changes = m_model->PendingChanges();
    if (changes.isEmpty())
        return true;
    QSqlDatabase db = QSqlDatabase::database(m_databaseName);
    Engine::TTransaction transaction(db);
    if (!transaction.active()) {
        ShowInfo(kSaveError);
        return false;
    }
    for (const TKXQueryModel::PendingChange &change : changes) {
        bool ok = false;
        if (change.kind == TKXQueryModel::PendingChange::Delete) {
            ok = Impl::DeleteStored(*this, change.oldValues);
        } else {
            const bool isNew = change.kind == TKXQueryModel::PendingChange::Insert;
            const QString key = Impl::KeyCondition(*this, isNew ? change.values : change.oldValues);
            if (!m_tableName.isEmpty() && !key.isEmpty()) {
                qint64 rowId = 0;
                const Impl::WriteResult result = Impl::WriteThrough(*this, change.values, key, isNew, &rowId);
                if (result == Impl::WriteResult::Refused)
                    return false;
                ok = result == Impl::WriteResult::Written;
            } else {
                ok = Impl::WriteByStatements(*this, change.values, change.oldValues, isNew);
            }
        }
        if (!ok) {
            ShowInfo(change.kind == TKXQueryModel::PendingChange::Delete ? kDeleteError : kSaveError);
            return false;
        }
    }
    if (!transaction.commit()) {
        ShowInfo(kSaveError);
        return false;
    }
    m_model->ClearPendingChanges();
    return Refresh();
}

void TKXQuery::CancelCachedUpdates()
{
    if (!m_model->HasPendingChanges())
        return;
    m_model->ClearPendingChanges();
    Refresh();
}
