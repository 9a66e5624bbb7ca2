#pragma once
// The field area of the record editors: one data-aware input per column of the pool (a plain
// edit, and for text and date columns an edit with a button), Label1 … Label21, and the date and
// pick-list commands of the buttons and of Enter. Apply() shows what a TRecordLayout places and
// hides the rest. A read-only area shows every column in a plain edit, dates and lists too.
#include "records/RecordLayoutLogic.h"

#include <QHash>
#include <QList>
#include <QWidget>

class QLabel;
class QLineEdit;
class TKXDataSource;
class TKXDBComboEdit;
class TKXDBEdit;

class TRecordFieldArea : public QWidget {
    Q_OBJECT
public:
    // detail: the columns carry the prefix DETAIL_.
    explicit TRecordFieldArea(bool detail, bool readOnly = false, QWidget *parent = nullptr);

    // First-level category whose pick lists the list buttons open.
    QString RootCode;

    void Apply(const TRecordLayout &layout, TKXDataSource *source);
    const TRecordLayout &Layout() const { return m_layout; }

    // The input shown for a column (null when the column is not laid out).
    QLineEdit *Input(const QString &fieldName) const;
    QLabel *Label(int slot) const { return m_labels.value(slot - 1); }
    // Every plain edit and every edit with a button, shown or not.
    TKXDBEdit *PlainEdit(const QString &fieldName) const { return m_plain.value(fieldName.toUpper()); }
    TKXDBComboEdit *DropEdit(const QString &fieldName) const { return m_drop.value(fieldName.toUpper()); }

    // The date button of a column: the calendar on the field's date (today's working date when
    // empty); true when a date was written. Only while a row is being added or edited.
    bool DateButtonClick(const QString &fieldName);
    // The pick-list button of a column; true when a value was written. Only while editing.
    bool ListButtonClick(const QString &fieldName);

private:
    bool editing() const;

    bool m_detail;
    bool m_readOnly;
    QHash<QString, TKXDBEdit *> m_plain;
    QHash<QString, TKXDBComboEdit *> m_drop;
    QList<QLabel *> m_labels;
    TRecordLayout m_layout;
    TKXDataSource *m_source = nullptr;
};
