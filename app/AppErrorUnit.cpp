/*
 * Turns an exception that an event handler let escape into messages for the user.
 * TKXApplication::notify catches any std::exception and passes it to HandleApplicationError, which
 * sorts it by type. Engine errors go through knownEngineMessage: a known kind gets its fixed text,
 * and any other kind gets a general notice plus an error line with the details. Conversion errors
 * get a friendlier hint when their text matches a known phrase.
 */
#include "app/AppErrorUnit.h"

#include "data/EngineUnit.h"
#include "data/KXFun.h"


namespace {
QString knownEngineMessage(const EDBEngineError &e)
{
    // Only the listed kinds have their own text; Other breaks out of the switch to an empty
    // string, which handleEngineError reads as "no fixed message".
    switch (e.kind) {
    case Engine::TErrorKind::Reference:
        return QStringLiteral("其它的数据库表中存在对该纪录的引用,纪录不能删除");
    case Engine::TErrorKind::Duplicate:
        return QStringLiteral("数据库主键重复");
    case Engine::TErrorKind::CannotOpen:
        return QStringLiteral("数据库打开过程发生错误");
    case Engine::TErrorKind::TooBig:
        return QStringLiteral("数据太大,不能保存数据");
    case Engine::TErrorKind::Busy:
        return QStringLiteral("有未关闭的数据表");
    case Engine::TErrorKind::ConnectionLost:
        return Engine::ConnectionLostMessage();
    case Engine::TErrorKind::Other:
        break;
    }
    return {};
}

void handleEngineError(const EDBEngineError &e)
{
    const QString known = knownEngineMessage(e);
    // With no fixed message the user sees a general notice, then an error line with the native
    // code, the error type as a number and the driver's text.
    if (!known.isEmpty()) {
        ShowInfo(known);
        return;
    }
    ShowInfo(QStringLiteral("数据库操作错误"));
    ShowError(QStringLiteral("EDBEngineError:ErrorCode: (%1,%2)\t%3\r")
                  .arg(e.nativeCode(), QString::number(int(e.error.type())), e.error.text()));
}
} // namespace

void HandleApplicationError(const std::exception &error)
{
    if (const auto *engine = dynamic_cast<const EDBEngineError *>(&error)) {
        handleEngineError(*engine);
        return;
    }
    const QString message = QString::fromUtf8(error.what());
    // Two known conversion phrases become hints; any other conversion message is shown unchanged
    // as information, not as an error.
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
    // Reached only after a handled exception, so notify returns false for the event whose handler
    // threw.
    return false;
}
