#pragma once
// Lists and combo boxes whose choices are the rows of a query (the list source): they show one
// field of each row (ListField) and give back another (KeyField) of the chosen row.
#include "controls/KXEditUnit.h"

#include <QListView>
#include <QPointer>

class TKXQuery;

// The list-source part both lookups share.
class TKXListSource : public QObject {
    Q_OBJECT
public:
    explicit TKXListSource(QObject *parent) : QObject(parent) {}
    TKXQuery *ListSource() const { return m_query; }
    void SetListSource(TKXQuery *query);
    QString ListField() const { return m_listField; }
    void SetListField(const QString &field);
    QString KeyField;

    // The model column that shows ListField (0 when unknown).
    int listColumn() const;
    QString keyAt(int row) const;

signals:
    // The query or its columns changed: the control takes the model again.
    void changed();

private:
    QPointer<TKXQuery> m_query;
    QString m_listField;
    QMetaObject::Connection m_opened;
};

class TKXDBLookupListBox : public QListView, public TKXInputControl {
    Q_OBJECT
public:
    explicit TKXDBLookupListBox(QWidget *parent = nullptr);
    TKXListSource *source() const { return m_source; }
    // KeyField of the selected row; empty without a selection.
    QString KeyValue() const;

signals:
    // The selection moved, whatever moved it: a click, the keys, typing the start of an entry.
    void selectionMoved();

protected:
    void selectionChanged(const QItemSelection &selected, const QItemSelection &deselected) override;
    QLineEdit *textEdit() const override { return nullptr; }
    void applyReadOnly(bool readOnly) override { m_locked = readOnly; }
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void takeModel();
    TKXListSource *m_source;
    bool m_locked = false;
};

class TKXDBLookupComboBox : public TKXComboBox {
    Q_OBJECT
public:
    explicit TKXDBLookupComboBox(QWidget *parent = nullptr);
    TKXListSource *source() const { return m_source; }
    QString KeyValue() const;

private:
    void takeModel();
    TKXListSource *m_source;
};
