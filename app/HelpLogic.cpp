#include "app/HelpLogic.h"

#include "data/ResourcesUnit.h"
#include "data/SessionUnit.h"
#include "data/UiSeam.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

QString OpenHelpFile()
{
    InitKXResources();
    const QString target =
        QDir::toNativeSeparators(QDir(AppPath.isEmpty() ? QDir::tempPath() : AppPath).filePath(kHelpFileName));
    // Always refresh it: a newer program may ship a newer page.
    QFile::remove(target);
    if (!QFile::copy(QStringLiteral(":/help/") + kHelpFileName, target))
        return QStringLiteral("帮助文件建立错误：") + target;
    QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                      | QFileDevice::ReadOther);
    if (Ui().openWithDesktop(target))
        return {};
    return QStringLiteral("没有找到打开帮助文件的程序,帮助文件在：\r\n") + target;
}
