/*
 * Wraps an owner query and three of its column names so a dependent window can read the current
 * row's key, number and name and step the owner's list. Every read first checks IsEmpty, so a
 * closed, destroyed or rowless query gives an empty string instead of a field read.
 */
#include "data/RecordMasterUnit.h"

#include "data/KXFun.h"
#include "data/KXQueryUnit.h"

TRecordMaster::TRecordMaster(TKXQuery *query, const QString &keyField, const QString &numberField,
                             const QString &nameField)
    : m_query(query), m_keyField(keyField), m_numberField(numberField), m_nameField(nameField)
{
}

// m_query is a QPointer, so a query destroyed elsewhere reads as null here and counts as empty.
bool TRecordMaster::IsEmpty() const { return !m_query || !m_query->IsActive() || m_query->IsEmpty(); }

QString TRecordMaster::text(const QString &field) const { return IsEmpty() ? QString() : m_query->FieldText(field); }

QString TRecordMaster::Key() const { return text(m_keyField); }
QString TRecordMaster::Number() const { return text(m_numberField); }
QString TRecordMaster::Name() const { return text(m_nameField); }

void TRecordMaster::Walk(TWalk step, const std::function<void()> &reload)
{
    if (IsEmpty())
        return;
    // First and Last always count as moved, so only a failed Prior or Next reaches the message;
    // reload runs even then and shows the unchanged row again.
    bool moved = true;
    switch (step) {
    case TWalk::First:
        m_query->First();
        break;
    case TWalk::Last:
        m_query->Last();
        break;
    case TWalk::Prior:
        moved = m_query->Prior();
        break;
    case TWalk::Next:
        moved = m_query->Next();
        break;
    }
    reload();
    if (!moved)
        ShowInfo(step == TWalk::Prior ? QStringLiteral("已到第一个纪录") : QStringLiteral("已到最后一个纪录"));
}

QString MasterHeading(const QString &numberTitle, const QString &number, const QString &nameTitle,
                      const QString &name)
{
    // Example: ("No", "A1", "Name", "Box") gives "No: A1  Name: Box"; with an empty nameTitle the
    // result is "No: A1" and name is ignored.
    QString heading = numberTitle + QStringLiteral(": ") + number;
    if (!nameTitle.isEmpty())
        heading += QStringLiteral("  ") + nameTitle + QStringLiteral(": ") + name;
    return heading;
}
