#include "maintenance/KXPackTableUnit.h"

#include "data/EngineUnit.h"
#include "data/OperationLogUnit.h"

bool TKXPackTable::PackAll(TProgress &progress, QString *error)
{
    // The pack is one engine call: let the window paint before it starts.
    progress.StopPressed();
    if (!Engine::Pack(error))
        return false;
    OperationLog::Note(QStringLiteral("压缩"), QStringLiteral("数据库压缩整理"));
    return true;
}
