/*
 * Turns one search line into an SQL piece and keeps the list of pieces for the list dialog.
 * BuildPiece checks the field and the relation, then dispatches on the field's EditorKind: "D"
 * goes to DatePiece, "BF" to ChooserPiece, and every other kind to TypedPiece. A refusal returns a
 * piece whose Message and Focus tell the form what to show and where to put the focus. Literal and
 * NumberLiteral fit the value to the column's CheckType. TConditionList pairs each accepted piece
 * with a readable line and its connector.
 */
#include "search/SearchConditionLogic.h"

#include "data/EngineUnit.h"
#include "data/KXFun.h"

#include <cmath>

namespace SearchCondition {

namespace {

const QString kValueMissing = QStringLiteral("必须有一个查找的值");
const QString kDateMissing = QStringLiteral("必须有一个查找的日期");
const QString kDateFormat = QStringLiteral("错误的日期格式,正确的日期格式如2000年8月8日是:“2000-08-08”");
const QString kNotNumber = QStringLiteral("查找的值必须是数字");
// The operator of 开头是; the piece is a range, so it is never written into SQL itself.
constexpr QLatin1StringView kStartsWith("StartsWith");

// A refusal is a piece with an empty Sql; ok() tests only the Message.
TFindPiece Refused(const QString &message, TFindFocus focus)
{
    TFindPiece piece;
    piece.Message = message;
    piece.Focus = focus;
    return piece;
}

// The number as it may stand bare in SQL: digits, sign, point and exponent only.
bool NumberLiteral(const QString &text, QString *literal)
{
    QString t = text.trimmed();
    // Thousand separators are dropped first, so "1,234.5" is tested as "1234.5".
    t.remove(u',');
    if (!Engine::IsNumber(t))
        return false;
    bool ok = false;
    // A text that does not convert, or converts to infinity or NaN, is refused.
    if (!std::isfinite(t.toDouble(&ok)) || !ok)
        return false;
    // Only these characters may reach SQL unquoted, whatever else IsNumber accepts.
    for (QChar c : t) {
        if (!c.isDigit() && c != u'.' && c != u'-' && c != u'+' && c != u'e' && c != u'E')
            return false;
    }
    *literal = t;
    return true;
}

// The value compared with a column of the field's kind; empty with a message when it is not one.
QString Literal(const TFieldsData &field, const QString &value, QString *message)
{
    if (field.CheckType == QLatin1String("N")) {
        QString literal;
        if (!NumberLiteral(value, &literal))
            *message = kNotNumber;
        return literal;
    }
    if (field.CheckType == QLatin1String("D")) {
        const QDate date = Engine::ParseDate(value);
        if (!date.isValid()) {
            *message = kDateFormat;
            return {};
        }
        return Engine::SqlDate(date);
    }
    // Every other CheckType is compared as quoted text.
    return Engine::QuotedStr(value);
}

TFindPiece Compare(const TFieldsData &field, const TFindConnectName &relation, const QString &literal)
{
    TFindPiece piece;
    piece.Sql = ColumnOf(field) + u' ' + relation.Operator + u' ' + u' ' + literal;
    return piece;
}

// "T", "B" and "DT": a pattern for 相似, else the value in the column's kind.
TFindPiece TypedPiece(const TFieldsData &field, const TFindConnectName &relation, const QString &value)
{
    // The value arrives trimmed from BuildPiece, so a value made only of blanks is refused here.
    if (value.isEmpty())
        return Refused(kValueMissing, TFindFocus::Value);
    // A NUL would end the statement's text.
    if (!IsStorableText(value))
        return Refused(QStringLiteral("查找的值里有不能使用的特殊字符,请删除后再查找"), TFindFocus::Value);
    // 相似 matches the value anywhere in the column: "ab" becomes the quoted pattern "%ab%",
    // whatever the column's CheckType.
    if (relation.Operator == QLatin1String("Like"))
        return Compare(field, relation, Engine::QuotedStr(u'%' + value + u'%'));
    if (relation.Operator == kStartsWith) {
        TFindPiece piece;
        // 开头是 hands the raw value to PrefixRange without fitting it to CheckType.
        piece.Sql = Engine::PrefixRange(ColumnOf(field), value);
        return piece;
    }
    // Other relations compare against a literal fitted to CheckType: a checked number for "N", an
    // ISO date for "D", quoted text otherwise.
    QString message;
    const QString literal = Literal(field, value, &message);
    if (!message.isEmpty())
        return Refused(message, TFindFocus::Value);
    return Compare(field, relation, literal);
}

TFindPiece DatePiece(const TFieldsData &field, const TFindConnectName &relation, const QString &value)
{
    if (value.isEmpty())
        return Refused(kDateMissing, TFindFocus::Value);
    const QDate date = Engine::ParseDate(value);
    // Exactly ten characters are required, as in "2000-08-08", even where ParseDate would accept
    // other forms.
    if (value.size() != 10 || !date.isValid())
        return Refused(kDateFormat, TFindFocus::Value);
    // Dates are stored as ISO text, which orders as the yyyymmdd number does.
    if (field.CheckType == QLatin1String("D"))
        return Compare(field, relation, Engine::SqlDate(date));
    // A "D" editor on a column of another CheckType is compared with the quoted text as typed.
    return Compare(field, relation, Engine::QuotedStr(value));
}

// "BF": the owner's chooser gave a ready-made condition; a "*" in it stands for the line's own
// piece, and an ID ending in "@" fixes the relation to 等于.
TFindPiece ChooserPiece(const TFieldsData &field, const TFindConnectName &relation, const QString &value,
                        QString id)
{
    if (value.isEmpty() || id.isEmpty())
        return Refused(kValueMissing, TFindFocus::Value);
    const TFindConnectName *used = &relation;
    bool fixed = false;
    // Everything from the "@" on is cut, so "X@" leaves "X", and the relation becomes 等于 whatever
    // the user chose.
    if (const qsizetype at = id.indexOf(u'@'); at >= 0) {
        id.truncate(at);
        used = &Connections().at(kEqualIndex);
        fixed = true;
    }
    TFindPiece piece;
    // Without a "*" the ID alone is the condition, and the value is not checked beyond being
    // non-empty.
    if (id.contains(u'*')) {
        piece = TypedPiece(field, *used, value);
        if (!piece.ok())
            return piece;
        // Every "*" is replaced by the same piece, built with the relation that may have been
        // fixed above.
        id.replace(u'*', piece.Sql.trimmed());
    }
    // piece holds either default fields or those of the successful TypedPiece; in both cases its
    // Sql becomes the filled ID.
    piece.Sql = id;
    piece.RelationFixed = fixed;
    return piece;
}

} // namespace

const TFindConnectNamearray &Connections()
{
    // The indices kLikeIndex, kTextRelations and kEqualIndex depend on this order, so they must
    // change with it.
    static const TFindConnectNamearray connections{
        {QStringLiteral("Like"), QStringLiteral("相似")},   {kStartsWith, QStringLiteral("开头是")},
        {QStringLiteral("="), QStringLiteral("等于")},
        {QStringLiteral("<>"), QStringLiteral("不等于")},   {QStringLiteral("<="), QStringLiteral("小于等于")},
        {QStringLiteral(">="), QStringLiteral("大于等于")},
    };
    return connections;
}

const TFindConnectName *ConnectionByTitle(const QString &title)
{
    for (const TFindConnectName &c : Connections()) {
        // Titles are compared exactly, and the first match is returned.
        if (c.Title == title)
            return &c;
    }
    return nullptr;
}

bool IsOffered(const TFieldsData &field)
{
    static const QStringList kinds{QStringLiteral("T"), QStringLiteral("D"), QStringLiteral("DT"),
                                   QStringLiteral("B"), QStringLiteral("BF")};
    // An entry without a DisplayLabel is never offered, whatever its kind.
    return !field.DisplayLabel.isEmpty() && kinds.contains(field.EditorKind);
}

TFieldsDataArray OfferedFields(const TFieldsDataArray &fields)
{
    TFieldsDataArray offered;
    for (const TFieldsData &field : fields) {
        if (IsOffered(field))
            offered << field;
    }
    return offered;
}

QString ColumnOf(const TFieldsData &field)
{
    return field.TableAlias.isEmpty() ? field.FieldName : field.TableAlias + u'.' + field.FieldName;
}

bool OffersLike(const TFieldsData &field)
{
    const QString &kind = field.EditorKind;
    // A text or "DT" field with CheckType "N" gets no 相似 or 开头是; "BF" always gets them, and every
    // other kind never does.
    if (kind == QLatin1String("T") || kind == QLatin1String("DT"))
        return field.CheckType != QLatin1String("N");
    return kind == QLatin1String("BF");
}

QStringList Choices(const TFieldsData &field)
{
    // A ";"-separated list: "a;;b;" gives two choices.
    return field.Items.split(u';', Qt::SkipEmptyParts);
}

QString CleanTyped(const QString &text)
{
    // Not trimmed here: it runs on every keystroke, and a blank typed between words must stay.
    QString t = text;
    // Each pass drops everything up to and including the next "；": "a；b；c?d" becomes "c?d", and
    // the "?" cut then leaves "c".
    for (int i = 0; i < 2; ++i) {
        if (const qsizetype at = t.indexOf(QStringLiteral("；")); at >= 0)
            t = t.mid(at + 1);
    }
    if (const qsizetype at = t.indexOf(u'?'); at >= 0)
        t.truncate(at);
    // Up to three ";" prefixes go the same way: "p;q;r;s;t" keeps "s;t".
    for (int i = 0; i < 3; ++i) {
        if (const qsizetype at = t.indexOf(u';'); at >= 0)
            t = t.mid(at + 1);
    }
    return t;
}

TFindPiece BuildPiece(const TFindEntry &entry)
{
    if (!entry.Field)
        return Refused(QStringLiteral("必须有一个查找字段"), TFindFocus::Field);
    if (!entry.Relation)
        return Refused(QStringLiteral("必须有一个查找关系"), TFindFocus::Relation);
    const TFieldsData &field = *entry.Field;
    // Trimmed once here, so every builder sees the trimmed value.
    const QString value = entry.Value.trimmed();
    const QString &kind = field.EditorKind;
    if (kind == QLatin1String("D"))
        return DatePiece(field, *entry.Relation, value);
    if (kind == QLatin1String("BF"))
        return ChooserPiece(field, *entry.Relation, value, entry.ChooserId);
    return TypedPiece(field, *entry.Relation, value);
}

QString TConditionList::Add(const TFindEntry &entry, const TFindPiece &piece, TFindLogic logic)
{
    // entry.Field and entry.Relation must be set; an entry whose piece passed BuildPiece has both.
    const QString &label = entry.Field->DisplayLabel;
    const QString shown = entry.Value.trimmed();
    // A fixed relation shows 等于 instead of the title of the relation that was chosen.
    const QString relation = piece.RelationFixed ? QStringLiteral(" 等于 ") : u' ' + entry.Relation->Title + u' ';
    // A fixed relation leaves an extra blank after the connector word.
    const QString gap = piece.RelationFixed ? QStringLiteral("  ") : QStringLiteral(" ");
    // The first line takes no connector, so its logic is ignored.
    if (m_sql.isEmpty()) {
        m_sql << piece.Sql;
        m_lines << u' ' + label + relation + shown;
        return {};
    }
    switch (logic) {
    case TFindLogic::And:
        m_sql << QStringLiteral(" and ") + piece.Sql;
        m_lines << QStringLiteral(" 并且") + gap + label + relation + shown;
        return {};
    case TFindLogic::Or:
        m_sql << QStringLiteral(" or ") + piece.Sql;
        m_lines << QStringLiteral(" 或着") + gap + label + relation + shown;
        return {};
    case TFindLogic::None:
        break;
    }
    // Only None after the first line gets here, and nothing is added.
    return QStringLiteral("必须有一个查找逻辑");
}

void TConditionList::Remove(int index)
{
    // An index out of range leaves both lists unchanged.
    if (index < 0 || index >= m_sql.size())
        return;
    m_sql.removeAt(index);
    m_lines.removeAt(index);
}

void TConditionList::Clear()
{
    m_sql.clear();
    m_lines.clear();
}

void TConditionList::Finish()
{
    if (m_sql.isEmpty())
        return;
    QString &first = m_sql.first();
    // Removing four characters turns " or x" into "x".
    if (first.startsWith(QLatin1String(" or ")) || first.startsWith(QLatin1String(" and ")))
        first.remove(0, 4);
}

QString WhereText(const QStringList &conditions)
{
    if (conditions.isEmpty())
        return {};
    // Pieces are joined with nothing between them, because each piece after the first carries its
    // own " and " or " or ".
    return u'(' + conditions.join(QString()) + u')';
}

} // namespace SearchCondition
