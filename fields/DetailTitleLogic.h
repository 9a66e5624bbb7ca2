#pragma once
// The word the program uses for the items inside an archive ("档案明细资料" unless the
// administrator renamed it). Stored as the name of the item-query program in the rights
// catalogue, followed by "查询管理"; kept in memory as DetailName.
#include <QObject>
#include <QString>

namespace DetailTitle {

inline const QString kSuffix = QStringLiteral("查询管理");

enum class SaveResult { Saved, Empty, HasSuffix, NoProgramRow, Failed };
// Stores a new title (trimmed) and makes it the program-wide DetailName; the notifier tells
// the main window so its menu item and tool button follow at once.
SaveResult Save(const QString &title);
QString Message(SaveResult result);

} // namespace DetailTitle

// Tells whoever shows the title (main menu, tool button) that it changed.
class TDetailTitleNotifier : public QObject {
    Q_OBJECT
public:
    static TDetailTitleNotifier &Instance();
signals:
    // The new title, without the suffix.
    void titleChanged(const QString &title);
};
