#pragma once
// The data-aware members: their text is a field of the current row of a data source's query.
// They are read-only while the query is browsed; typing writes the field at once.
#include "controls/KXComboEditUnit.h"
#include "controls/KXEditUnit.h"

#include <QPointer>

class TKXDataSource;
class TKXQuery;

// The tie between one control and one field of a data source's query.
class TKXFieldLink : public QObject {
    Q_OBJECT
public:
    explicit TKXFieldLink(QObject *control);

    TKXDataSource *DataSource() const;
    void SetDataSource(TKXDataSource *source);
    QString DataField() const { return m_field; }
    void SetDataField(const QString &field);

    TKXQuery *query() const;
    bool hasField() const;
    // The query is inserting or editing a row.
    bool editing() const;
    QString fieldText() const;
    // Writes the control's text into the field (only while editing).
    bool writeText(const QString &text);
    // The width of a text column of the query's table in GBK bytes (0 when none is fixed or known).
    int textWidth() const;
    // False for a character that the column's type cannot hold (letters in a number column).
    bool acceptsChar(QChar c) const;

signals:
    // The control shows the field again.
    void recordChanged();
    void editingChanged();

private:
    void connectQuery();

    QPointer<TKXDataSource> m_dataSource;
    QString m_field;
    QList<QMetaObject::Connection> m_connections;
    bool m_writing = false;
};

class TKXDBEdit : public TKXEdit {
    Q_OBJECT
public:
    explicit TKXDBEdit(QWidget *parent = nullptr);
    TKXFieldLink *link() const { return m_link; }
    void SetDataSource(TKXDataSource *source) { m_link->SetDataSource(source); }
    void SetDataField(const QString &field) { m_link->SetDataField(field); }

protected:
    bool textLocked() const override { return !m_link->editing(); }

private:
    void showField();
    TKXFieldLink *m_link;
};

class QFormLayout;

// A data-aware edit named name on field, added to form as a row captioned label;
// maxLength 0 keeps the column's own limit.
TKXDBEdit *AddFieldEdit(QFormLayout *form, QWidget *parent, TKXDataSource *source, const char *name,
                        const QString &field, const QString &label, int maxLength = 0);

class TKXDBComboEdit : public TKXCustomComboEdit {
    Q_OBJECT
public:
    explicit TKXDBComboEdit(QWidget *parent = nullptr);
    TKXFieldLink *link() const { return m_link; }
    void SetDataSource(TKXDataSource *source) { m_link->SetDataSource(source); }
    void SetDataField(const QString &field) { m_link->SetDataField(field); }

protected:
    bool textLocked() const override { return TKXCustomComboEdit::textLocked() || !m_link->editing(); }
    void keyPressEvent(QKeyEvent *event) override;

private:
    void showField();
    TKXFieldLink *m_link;
};

class TKXDBComboBox : public TKXComboBox {
    Q_OBJECT
public:
    explicit TKXDBComboBox(QWidget *parent = nullptr);
    TKXFieldLink *link() const { return m_link; }
    void SetDataSource(TKXDataSource *source) { m_link->SetDataSource(source); }
    void SetDataField(const QString &field) { m_link->SetDataField(field); }

protected:
    bool textLocked() const override { return !m_link->editing(); }

private:
    void showField();
    TKXFieldLink *m_link;
};
