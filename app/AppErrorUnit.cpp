#include "app/AppErrorUnit.h"

#include "data/EngineUnit.h"
#include "data/KXFun.h"

#include <QHash>

namespace {
// SQLite's primary result codes whose meaning matches one of the user messages.
enum SqliteCode { Busy = 5, Locked = 6, CantOpen = 14, TooBig = 18, Constraint = 19, NotADatabase = 26 };

QString knownEngineMessage(const EDBEngineError &e)
{
    const int code = e.nativeCode() & 0xFF;
    const QString text = e.error.databaseText();
    switch (code) {
    case Constraint:
        if (text.contains(QStringLiteral("FOREIGN KEY"), Qt::CaseInsensitive))
            return QStringLiteral("其它的数据库表中存在对该纪录的引用,纪录不能删除");
        if (text.contains(QStringLiteral("UNIQUE"), Qt::CaseInsensitive)
            || text.contains(QStringLiteral("PRIMARY KEY"), Qt::CaseInsensitive))
            return QStringLiteral("数据库主键重复");
        return {};
    case CantOpen:
    case NotADatabase:
        return QStringLiteral("数据库打开过程发生错误");
    case TooBig:
        return QStringLiteral("数据太大,不能保存数据");
    case Busy:
    case Locked:
        return QStringLiteral("有未关闭的数据表");
    default:
        return {};
    }
}

void handleEngineError(const EDBEngineError &e)
{
    const QString known = knownEngineMessage(e);
    if (!known.isEmpty()) {
        ShowInfo(known);
        return;
    }
    ShowInfo(QStringLiteral("数据库操作错误"));
    const int native = e.nativeCode();
    ShowError(QStringLiteral("EDBEngineError:ErrorCode: (%1,%2,%3,%4)\t%5\r")
                  .arg(QString::number(native & 0xFF), QString::number(int(e.error.type())),
                       QString::number(native >> 8), QString::number(native), e.error.text()));
}
} // namespace

void HandleApplicationError(const std::exception &error)
{
    if (const auto *engine = dynamic_cast<const EDBEngineError *>(&error)) {
        handleEngineError(*engine);
        return;
    }
    const QString message = QString::fromUtf8(error.what());
    if (dynamic_cast<const EConvertError *>(&error)) {
        if (message.contains(QStringLiteral("is not a valid date")))
            ShowInfo(QStringLiteral("请按格式YYYY%1MM%1DD 输入日期").arg(QStringLiteral("-")));
        else if (message.contains(QStringLiteral("Format '%d' invalid or incompatible with argument")))
            ShowInfo(QStringLiteral("指定的格式与参数类型不匹配!"));
        else
            ShowInfo(message);
        return;
    }
    ShowError(QStringLiteral("Exception:") + message);
}

bool TKXApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &error) {
        HandleApplicationError(error);
    }
    return false;
}
