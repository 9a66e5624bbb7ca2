// Values given to new rows: fixed values, time-stamp keys, copies and counters.
#include "data/KXQueryPrivate.h"

#include "data/EngineUnit.h"
#include "data/KXFun.h"
#include "data/KXQueryModel.h"
#include "data/SchemaUnit.h"
#include "data/SessionUnit.h"

#include <QDateTime>
#include <QSet>
#include <QSqlQuery>
#include <algorithm>
#include <cmath>

using namespace KXQueryPrivate;

// Keys "yymmddhhnnss" behind the prefix, never ahead of the clock (they tell when a row was made).
// A second already taken, stored or handed out in this run to a row not yet saved, gets a short
// sequence behind it, as far as the key column's width allows.
TKXQuery::Impl::Outcome TKXQuery::Impl::TimeStamp(TKXQuery &q, const TInsertData &entry)
{
    // Both statics outlive the call. Keys handed out within the current second are remembered, so
    // two unsaved rows made in the same second do not share a key. A new second empties the set.
    static QString second;
    static QSet<QString> issued; // keys of that second handed out in this run
    const QString now = QDateTime::currentDateTime().toString(QStringLiteral("yyMMddhhmmss"));
    if (now != second) {
        second = now;
        issued.clear();
    }
    const QString stamp = entry.Prefix + now;
    const Schema::Column *column = q.m_tableName.isEmpty() ? nullptr : Schema::FindColumn(q.m_tableName, entry.FieldName);
    // The suffix takes whatever the column has left after the stamp, at most 3 digits. For
    // example, prefix "K" plus 12 clock digits is 13 characters; a width of 15 leaves 2 digits,
    // giving keys 01 to 99. A full column leaves 0 digits, so only the bare stamp is tried.
    const int width = column && column->type == Schema::ColType::Text && column->width > 0 ? column->width : kKeyWidth;
    const int digits = std::clamp(width - int(stamp.size()), 0, 3);
    QSqlQuery stored(Engine::Connection(q.m_databaseName));
    if (column && !stored.prepare("SELECT COUNT(*) FROM " + q.m_tableName + " WHERE " + column->name + " = ?"))
        return Outcome::Error;
    const int last = digits == 0 ? 0 : int(std::pow(10, digits)) - 1;
    for (int n = 0; n <= last; ++n) {
        const QString key = n == 0 ? stamp : stamp + ZeroPad(QString::number(n), digits);
        if (issued.contains(key))
            continue;
        // Without a schema column, only this run's set is consulted and the table is not read.
        if (column) {
            stored.addBindValue(key);
            if (!stored.exec() || !stored.next())
                return Outcome::Error;
            const bool taken = stored.value(0).toLongLong() > 0;
            // Releasing the result lets the prepared statement run again with the next candidate
            // key.
            stored.finish();
            if (taken)
                continue;
        }
        issued.insert(key);
        q.SetFieldValue(entry.FieldName, key);
        return Outcome::Ok;
    }
    ShowInfo(entry.Caption + "的自动编号已超过" + QString::number(digits) + "位");
    return Outcome::Refused;
}

// The next number is the largest existing one plus 1. With Digits <= 0, the maximum of the whole
// field is taken and the prefix is put in front of the result. Otherwise the field is laid out as
// prefix, date part and counter, where Digits covers the date part plus the counter. Only rows
// with the same prefix, date part and an all-digit counter are counted.
TKXQuery::Impl::Outcome TKXQuery::Impl::Counter(TKXQuery &q, const TInsertData &entry, const QString &kind)
{
    if (!q.HasField(entry.FieldName))
        return Outcome::Ok;
    if (q.m_tableName.isEmpty()) {
        ShowInfo(q.objectName() + "必须有一个表名");
        return Outcome::Refused;
    }
    QString datePart;
    if (kind == "Y" || kind == "M") {
        // For example, work date "2024-05-17" gives "202405"; kind Y keeps "2024" and kind M keeps
        // "202405".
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
        // Example: prefix "HT" (n 2), date part "202405" (d 6) and Digits 10 give width 4. The
        // counter is read from character 9 for 4 characters, so "HT2024050012" yields "0012" and
        // the next value is "HT2024050013".
        const QString counted =
            QString("SubString(%1 FROM %2 FOR %3)").arg(f, QString::number(n + d + 1), QString::number(width));
        sql = "SELECT MAX(" + counted + ") From " + q.m_tableName;
        QStringList conditions;
        if (n > 0)
            conditions << QString("SubString(%1 FROM 1 FOR %2) = ").arg(f, QString::number(n))
                              + Engine::QuotedStr(entry.Prefix);
        if (d > 0)
            conditions << QString("SubString(%1 FROM %2 FOR %3) = ").arg(f, QString::number(n + 1), QString::number(d))
                              + Engine::QuotedStr(datePart);
        // A typed number that is no number ("A-1") would count as 0 and stop the counter.
        conditions << DigitsOnlyCondition(counted);
        sql += " WHERE " + conditions.join(QStringLiteral(" AND  "));
    }
    if (!entry.Condition.isEmpty())
        sql += (sql.contains(QLatin1String("WHERE")) ? " AND " : " WHERE ") + entry.Condition;

    QSqlQuery query(Engine::Connection(q.m_databaseName));
    if (!query.exec(Engine::TranslateSql(sql)))
        return Outcome::Error;
    const QString max = query.next() ? VariantText(query.value(0)) : QString();
    // With no matching row the maximum is empty, the padding reads as 0, and the first counter is
    // 1.
    const double current = entry.Digits <= 0 ? MoneyToNumber(max) : MoneyToNumber((max + "000000000").left(width));
    // Counting stops while the next value is still an exact whole number in a double.
    if (!(current + 1 < kLargestExactInteger)) {
        ShowInfo(entry.Caption + "的自动编号已超过最大值");
        return Outcome::Refused;
    }
    QString value;
    if (entry.Digits <= 0) {
        value = entry.Prefix + QString::number(qlonglong(current) + 1);
    } else {
        if (width <= 0)
            return Outcome::Error;
        const qlonglong next = qlonglong(current) + 1;
        // For example, width 4 and current 9999 give 10000, which has 5 digits and is refused.
        if (QString::number(next).size() > width) {
            ShowInfo(entry.Caption + "的自动编号已超过" + QString::number(width) + "位");
            return Outcome::Refused;
        }
        value = entry.Prefix + datePart + ZeroPad(QString::number(next), width);
    }
    q.SetFieldValue(f, value);
    return Outcome::Ok;
}

// These kinds produce per-row values that may already be taken. Kinds A, L and B set fixed or
// copied values instead.
bool TKXQuery::Impl::IsGeneratedKind(const QString &kind)
{
    static const QStringList kinds{"T", "C", "Y", "M", "D"};
    return kinds.contains(kind.toUpper());
}

// Counter kinds check the field themselves. A sets a fixed text and refuses an empty one. L sets
// true only for the value "是". B copies the field named by Value from the source dataset. An
// unknown kind is an Error.
TKXQuery::Impl::Outcome TKXQuery::Impl::ApplyEntry(TKXQuery &q, const TInsertData &entry)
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
        return TimeStamp(q, entry);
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

// Applies every entry in order and stops at the first that fails. A refusal has already shown its
// own message; an Error shows the general message only when reportError is set.
bool TKXQuery::Impl::ApplyInsertData(TKXQuery &q, bool reportError)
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
