#include "maintenance/KXPackTableUnit.h"

#include "data/EngineUnit.h"

bool TKXPackTable::PackAll(TProgress &progress, QString *error)
{
    // The pack is one engine call: let the window paint before it starts.
    progress.StopPressed();
    return Engine::Pack(error);
}
