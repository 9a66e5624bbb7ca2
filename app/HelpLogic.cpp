/*
 * Writes the help page from the program's resources to disk and opens it with the desktop's
 * program. It returns an error text only when the copy fails.
 */
#include "app/HelpLogic.h"

#include "data/KXFun.h"
#include "data/ResourcesUnit.h"
#include "data/SessionUnit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

QString OpenHelpFile()
{
    InitKXResources();
    // If AppPath is empty, the page goes to the system's temp directory.
    const QString target =
        QDir::toNativeSeparators(QDir(AppPath.isEmpty() ? QDir::tempPath() : AppPath).filePath(kHelpFileName));
    // Always refresh it: a newer program may ship a newer page.
    QFile::remove(target);
    // QFile::copy does not overwrite an existing file, which is why the old page is removed first.
    if (!QFile::copy(QStringLiteral(":/help/") + kHelpFileName, target))
        return QStringLiteral("帮助文件建立错误：") + target;
    // Files copied from Qt resources are read-only. The owner gets write permission so the next
    // remove succeeds.
    QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                      | QFileDevice::ReadOther);
    if (OpenWithDesktop(target) == TDesktopOpen::SaveCopy)
        SaveCopyAs(target, kHelpFileName, QStringLiteral("HTML|*.html"));
    return {};
}
