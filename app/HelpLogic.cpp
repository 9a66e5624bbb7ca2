#include "app/HelpLogic.h"

#include "data/ResourcesUnit.h"
#include "data/SessionUnit.h"
#include "data/UiSeam.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

bool OpenHelpFile()
{
    InitKXResources();
    const QString target = QDir(AppPath.isEmpty() ? QDir::tempPath() : AppPath).filePath(kHelpFileName);
    // Always refresh it: a newer program may ship a newer page.
    QFile::remove(target);
    if (!QFile::copy(QStringLiteral(":/help/") + kHelpFileName, target))
        return false;
    QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                      | QFileDevice::ReadOther);
    return Ui().openWithDesktop(target);
}
