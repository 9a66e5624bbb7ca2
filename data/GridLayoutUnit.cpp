/*
 * Loads, adjusts and saves one user's column layout for one grid, kept as rows of a layout table.
 * Apply first sets visibility from the column description, then lays stored widths and (with
 * KeepOrder) stored positions over it, and records every column in m_tracked with its loaded
 * values. Record updates the tracked current values as the user resizes or moves columns. Save
 * writes only entries that changed enough, inserting or updating rows in one transaction. The
 * delete methods remove stored rows, and once RestoreDefault has succeeded this object's Save
 * writes nothing.
 */
#include "data/GridLayoutUnit.h"

#include "data/KXFun.h"
#include "data/SchemaUnit.h"
#include "data/SessionUnit.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace GridWidth {

// Example: 100 px gives 16, and 60 px gives 9.6, rounded to 10.
int Scaled(int pixels) { return int(std::lround(pixels * 0.16)); }

bool Changed(int before, int now)
{
    // Example: 100 to 110 px scales 16 to 18 and is written. 100 to 105 px scales 16 to 17 and is
    // not written. 50 to 55 px scales 8 to 9 and is written, because 9 ≤ 10.
    return std::abs(Scaled(before) - Scaled(now)) >= 2 || (before != now && Scaled(now) <= 10);
}

} // namespace GridWidth

namespace {

// Field names and footer kinds are compared without regard to case everywhere in this file.
bool sameField(const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

bool keepsVisibleWhenNarrow(const TFieldsData &d)
{
    return sameField(d.FooterKind, QStringLiteral("@Sum")) || sameField(d.FooterKind, QStringLiteral("@Count"));
}

// -1: hidden and left out of the layout; -2: hidden.
bool removedFromLayout(const TFieldsData *d) { return d && d->DisplayWidth == -1; }
// A field without a description is neither removed nor always hidden.
bool alwaysHidden(const TFieldsData *d) { return d && (d->DisplayWidth == -1 || d->DisplayWidth == -2); }

} // namespace

// The user id is copied from UserID at construction; later changes of UserID do not reach this
// object.
TGridLayout::TGridLayout() : UserId(UserID) {}

void TGridLayout::SetColumnDescription(const TFieldsDataArray &fields) { m_fields = fields; }

const TFieldsData *TGridLayout::Describe(const QString &field) const
{
    for (const TFieldsData &d : m_fields)
        if (sameField(d.FieldName, field))
            return &d;
    return nullptr;
}

// Checked through the schema: a table counts as a layout table only if it has a DBGRID_NAME
// column.
bool TGridLayout::hasStore() const
{
    // The table name goes into SQL text, so it must be one of our own layout tables.
    return !FormName.isEmpty() && !TableName.isEmpty()
           && Schema::FindColumn(TableName, QStringLiteral("DBGRID_NAME")) != nullptr;
}

QString TGridLayout::keyCondition() const
{
    // Every value is quoted through Engine::QuotedStr; an empty GridName is still compared as an
    // empty string.
    return QStringLiteral(" WHERE USE_ID = ") + Engine::QuotedStr(UserId) + QStringLiteral(" AND FORM_NAME = ")
           + Engine::QuotedStr(FormName) + QStringLiteral(" AND DBGRID_NAME = ") + Engine::QuotedStr(GridName);
}

QList<TGridLayout::Stored> TGridLayout::LoadStored() const
{
    QList<Stored> rows;
    if (!hasStore())
        return rows;
    // The selected columns differ with KeepOrder, so value(2) is read only when FIELD_ORDER was
    // selected.
    const QString sql = KeepOrder ? QStringLiteral("SELECT FIELD_WIDTH,FIELD_NAME,FIELD_ORDER FROM ") + TableName
                                        + keyCondition() + QStringLiteral(" ORDER BY FIELD_ORDER")
                                  : QStringLiteral("SELECT FIELD_WIDTH,FIELD_NAME FROM ") + TableName + keyCondition()
                                        + QStringLiteral(" ORDER BY FIELD_NAME");
    auto q = OpenSQL(DatabaseName, sql);
    while (q->next()) {
        Stored s;
        // Widths and orders are read as numbers and rounded, so stored decimals still load.
        s.width = int(std::lround(q->value(0).toDouble()));
        s.fieldName = q->value(1).toString();
        // A null FIELD_ORDER gives -1. Apply skips such rows when reordering and tracks the
        // column's current position instead.
        s.order = KeepOrder && !q->value(2).isNull() ? int(std::lround(q->value(2).toDouble())) : -1;
        rows << s;
    }
    return rows;
}

QList<TGridLayout::Column> TGridLayout::Apply(QList<Column> columns)
{
    m_tracked.clear();
    // With one column or none, this first pass leaves visibility as passed in.
    if (columns.size() > 1) {
        for (Column &c : columns) {
            const TFieldsData *d = Describe(c.fieldName);
            // Fields the window did not describe are not for the user's eyes.
            c.visible = d ? d->Visible && !alwaysHidden(d) : m_fields.isEmpty();
        }
    }

    const QList<Stored> stored = LoadStored();
    auto storedRow = [&](const QString &field) -> const Stored * {
        for (const Stored &s : stored)
            if (sameField(s.fieldName, field))
                return &s;
        return nullptr;
    };

    for (Column &c : columns) {
        const TFieldsData *d = Describe(c.fieldName);
        const Stored *s = storedRow(c.fieldName);
        // A stored width applies only to a column that is described, still visible and has a
        // stored row.
        if (!d || !s || !c.visible)
            continue;
        // Example: a stored width of 8 px hides a plain column and keeps 8 as its width. A @Sum or
        // @Count column stays visible at its default width.
        if (s->width > GridWidth::kHideAt)
            c.width = s->width;
        else if (!keepsVisibleWhenNarrow(*d)) {
            c.visible = false;
            c.width = s->width;
        }
        // A sum or count column keeps its default width so that its footer stays readable.
    }

    // Field names are listed by current position. Each stored row, lowest FIELD_ORDER first, is
    // then moved to its stored index (clamped to the last), and positions are renumbered from the
    // list. Example: A0 B1 C2 with C stored at 0 becomes C A B.
    if (KeepOrder) {
        QList<QString> byPosition;
        QList<Column> sorted = columns;
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const Column &a, const Column &b) { return a.position < b.position; });
        for (const Column &c : sorted)
            byPosition << c.fieldName;
        for (const Stored &s : stored) { // ascending FIELD_ORDER
            if (s.order < 0)
                continue;
            const auto it = std::find_if(byPosition.begin(), byPosition.end(),
                                         [&](const QString &f) { return sameField(f, s.fieldName); });
            if (it == byPosition.end())
                continue;
            const qsizetype from = it - byPosition.begin();
            byPosition.move(from, std::min<qsizetype>(s.order, byPosition.size() - 1));
        }
        for (Column &c : columns)
            c.position = int(byPosition.indexOf(c.fieldName));
    }

    // The description wins over whatever the user stored for these columns.
    for (Column &c : columns) {
        const TFieldsData *d = Describe(c.fieldName);
        // Runs after the stored layout, so no stored width can show a column described as -1 or
        // -2.
        if (alwaysHidden(d))
            c.visible = false;
        // Columns at -1 are never tracked, so neither Record nor Save touches their rows.
        if (removedFromLayout(d))
            continue;
        const Stored *s = storedRow(c.fieldName);
        Tracked t;
        t.fieldName = c.fieldName;
        t.width = c.width;
        t.order = c.position;
        // Without a stored row the loaded values equal the current ones, so the column is written
        // only after the user changes it.
        t.loadedWidth = s ? s->width : c.width;
        t.loadedOrder = s && s->order >= 0 ? s->order : c.position;
        m_tracked << t;
    }
    return columns;
}

// A field Apply did not see gets a new entry with loadedWidth -1, which Save always writes. The
// returned pointer points into m_tracked and is only valid until the list changes.
TGridLayout::Tracked *TGridLayout::track(const QString &field)
{
    for (Tracked &t : m_tracked)
        if (sameField(t.fieldName, field))
            return &t;
    Tracked t;
    t.fieldName = field;
    m_tracked << t;
    return &m_tracked.last();
}

void TGridLayout::Record(const QList<Column> &columns)
{
    for (const Column &c : columns) {
        if (removedFromLayout(Describe(c.fieldName)))
            continue;
        Tracked *t = track(c.fieldName);
        // A hidden column's width is not recorded, so it keeps the width it had while shown.
        if (c.visible)
            t->width = c.width;
        t->order = c.position;
    }
}

bool TGridLayout::trackedChanged(const Tracked &t) const
{
    if (t.loadedWidth < 0)
        return true;
    return GridWidth::Changed(t.loadedWidth, t.width) || (KeepOrder && t.loadedOrder != t.order);
}

QStringList TGridLayout::ChangedFields() const
{
    QStringList fields;
    for (const Tracked &t : m_tracked)
        if (trackedChanged(t))
            fields << t.fieldName;
    return fields;
}

void TGridLayout::Save()
{
    // The list is taken and emptied first, even when this call then returns early. Until Apply or
    // Record fill it again, another Save writes nothing.
    const QList<Tracked> tracked = std::exchange(m_tracked, {});
    if (!hasStore() || m_defaultRestored)
        return;
    Engine::TTransaction transaction(QSqlDatabase::database(DatabaseName));
    if (!transaction.active())
        return;
    {
        for (const Tracked &t : tracked) {
            if (!trackedChanged(t))
                continue;
            const QString key = keyCondition() + QStringLiteral(" AND FIELD_NAME = ") + Engine::QuotedStr(t.fieldName);
            // Each changed field is looked up first. No row means INSERT, a row with the same
            // rounded width (and order) is left alone, and anything else is UPDATEd.
            auto q = OpenSQL(DatabaseName, (KeepOrder ? QStringLiteral("SELECT FIELD_WIDTH,FIELD_ORDER FROM ")
                                                      : QStringLiteral("SELECT FIELD_WIDTH FROM "))
                                               + TableName + key);
            const QString width = QString::number(t.width), order = QString::number(t.order);
            if (!q->next()) {
                const QString values = QStringList{Engine::QuotedStr(UserId), Engine::QuotedStr(FormName),
                                                   Engine::QuotedStr(GridName), Engine::QuotedStr(t.fieldName), width}
                                           .join(u',');
                OpenSQL(DatabaseName,
                        KeepOrder ? QStringLiteral("INSERT INTO ") + TableName
                                        + QStringLiteral("(USE_ID,FORM_NAME,DBGRID_NAME,FIELD_NAME,FIELD_WIDTH,FIELD_"
                                                         "ORDER) VALUES(")
                                        + values + u',' + order + u')'
                                  : QStringLiteral("INSERT INTO ") + TableName
                                        + QStringLiteral("(USE_ID,FORM_NAME,DBGRID_NAME,FIELD_NAME,FIELD_WIDTH) VALUES(")
                                        + values + u')');
                continue;
            }
            const bool same = std::lround(q->value(0).toDouble()) == t.width
                              && (!KeepOrder || (!q->value(1).isNull() && std::lround(q->value(1).toDouble()) == t.order));
            if (same)
                continue;
            OpenSQL(DatabaseName, QStringLiteral("UPDATE ") + TableName + QStringLiteral(" SET FIELD_WIDTH = ") + width
                                      + (KeepOrder ? QStringLiteral(",FIELD_ORDER = ") + order : QString()) + key);
        }
    }
    // OpenSQL throws on SQL errors through runOrThrow, which leaves Save before this commit.
    transaction.commit();
}

bool TGridLayout::RestoreDefault()
{
    // On success the flag below stops every later Save of this object, though m_tracked is kept.
    if (!hasStore() || !ExecSQL(DatabaseName, QStringLiteral("DELETE FROM ") + TableName + QStringLiteral(" WHERE  USE_ID = ")
                                                  + Engine::QuotedStr(UserId) + QStringLiteral(" AND FORM_NAME = ")
                                                  + Engine::QuotedStr(FormName) + QStringLiteral(" AND DBGRID_NAME = ")
                                                  + Engine::QuotedStr(GridName)))
        return false;
    m_defaultRestored = true;
    return true;
}

bool TGridLayout::ResetForAll()
{
    // Cleared even when the delete fails.
    m_tracked.clear();
    return hasStore()
           && ExecSQL(DatabaseName, QStringLiteral("DELETE FROM ") + TableName + QStringLiteral(" WHERE FORM_NAME = ")
                                        + Engine::QuotedStr(FormName) + QStringLiteral(" AND DBGRID_NAME = ")
                                        + Engine::QuotedStr(GridName));
}

bool TGridLayout::DeleteHiddenFields()
{
    // Unlike RestoreDefault, this leaves later Saves free to write new rows.
    if (!hasStore() || !ExecSQL(DatabaseName, QStringLiteral("DELETE FROM ") + TableName + keyCondition()))
        return false;
    // Nothing is stored any more: what was loaded or changed is not to be written back.
    m_tracked.clear();
    return true;
}
