#pragma once
// The row a dependent window belongs to (an archive, an item) and the walk through its list:
// the windows of items, lendings, files and pictures show the owner's number and name, read its
// key, and move the owner's list to the first, previous, next or last row. Any query that holds
// those three columns serves, so the register, the detail window and the query windows can all
// own such a window.
#include <QPointer>
#include <QString>
#include <functional>

class TKXQuery;

class TRecordMaster {
public:
    TRecordMaster() = default;
    TRecordMaster(TKXQuery *query, const QString &keyField, const QString &numberField, const QString &nameField);

    TKXQuery *Query() const { return m_query; }
    // No open query, or one without rows.
    bool IsEmpty() const;
    QString Key() const;
    QString Number() const;
    QString Name() const;

    enum class TWalk { First, Prior, Next, Last };
    // Moves the owner's list one step and then shows what belongs to its new current row
    // (reload); "已到第一个纪录" / "已到最后一个纪录" when a step found the list at its end.
    // Nothing with an empty list.
    void Walk(TWalk step, const std::function<void()> &reload);

private:
    QString text(const QString &field) const;

    QPointer<TKXQuery> m_query;
    QString m_keyField;
    QString m_numberField;
    QString m_nameField;
};

// The heading of a dependent window: number title + ": " + number + "  " + name title + ": " +
// name; only the first half without a name title.
QString MasterHeading(const QString &numberTitle, const QString &number, const QString &nameTitle,
                      const QString &name);
