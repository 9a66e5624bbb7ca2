#include "data/ResourcesUnit.h"

#include <QtGlobal>

void InitKXResources()
{
    // The files are compiled into a static library, so they must be registered by hand.
    static const bool done = [] {
        Q_INIT_RESOURCE(resources);
        return true;
    }();
    Q_UNUSED(done);
}
