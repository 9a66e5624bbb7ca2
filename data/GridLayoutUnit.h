#pragma once
// Per-user column layout of a data grid: which columns show, how wide, in which order. The grid
// widget hands its columns in and applies what comes out; everything here runs without a window.
#include "data/EngineUnit.h"
#include "data/KXQueryTypes.h"

#include <QList>
#include <QString>

namespace GridWidth {
// A stored width of this many pixels or fewer hides the column.
inline constexpr int kHideAt = 10;
// Pixels to the character widths the query works in: round(pixels × 0.16).
int Scaled(int pixels);
// Whether now differs enough from before to be worth writing: two scaled characters or more,
// or any change of a column that is (scaled) ten characters wide or less.
bool Changed(int before, int now);
} // namespace GridWidth

class TGridLayout {
public:
    // One grid column as the layout sees it.
    struct Column {
        QString fieldName;
        int width = 0;    // pixels; for a hidden column the width it would have when shown
        int position = 0; // visual position among all columns, from 0
        bool visible = true;
    };
    // A row of the layout table.
    struct Stored {
        QString fieldName;
        int width = 0;
        int order = -1; // -1 when the grid keeps no order
    };

    // Where the layout lives and whose it is. TableName must be one of the layout tables;
    // without a form name nothing is loaded or written.
    QString TableName;
    QString DatabaseName = kDatabaseName;
    QString UserId;
    QString FormName;
    QString GridName;
    bool KeepOrder = false;

    TGridLayout();

    void SetColumnDescription(const TFieldsDataArray &fields);
    const TFieldsDataArray &ColumnDescription() const { return m_fields; }
    // The entry describing field (case-insensitive), or null.
    const TFieldsData *Describe(const QString &field) const;

    // The user's stored rows for this window and grid (by FIELD_ORDER when the order is kept,
    // else by FIELD_NAME). Engine errors pass to the caller.
    QList<Stored> LoadStored() const;

    // Applies the description and the stored layout to the grid's columns (given in model
    // order, each with the width it has by default) and remembers the result as loaded.
    QList<Column> Apply(QList<Column> columns);
    // The columns as the user left them after a resize or a move.
    void Record(const QList<Column> &columns);
    // Fields whose width or order will be written by Save.
    QStringList ChangedFields() const;
    // Writes the changed rows in one transaction and forgets the lists. Nothing is written
    // after the default display was restored. Engine errors pass to the caller.
    void Save();

    // Deletes this user's rows of the window and grid; false when that failed.
    bool RestoreDefault();
    bool DefaultRestored() const { return m_defaultRestored; }
    // Deletes every user's rows of the window and grid, without asking.
    bool ResetForAll();
    // Deletes this user's rows of the window and grid and forgets the columns' changes.
    bool DeleteHiddenFields();

private:
    struct Tracked {
        QString fieldName;
        int loadedWidth = -1; // -1: no stored row and nothing applied yet (always written)
        int loadedOrder = -1;
        int width = 0;
        int order = 0;
    };

    bool hasStore() const;
    QString keyCondition() const;
    Tracked *track(const QString &field);
    bool trackedChanged(const Tracked &t) const;

    TFieldsDataArray m_fields;
    QList<Tracked> m_tracked;
    bool m_defaultRestored = false;
};
