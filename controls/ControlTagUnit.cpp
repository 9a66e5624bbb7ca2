/*
 * Stores and reads an integer tag as a dynamic property; a null object or one never tagged reads
 * as 0.
 */
#include "controls/ControlTagUnit.h"

#include <QObject>
#include <QVariant>

namespace {
constexpr const char *kTagProperty = "tag";
}

int ControlTag(const QObject *object)
{
    return object ? object->property(kTagProperty).toInt() : 0;
}

void SetControlTag(QObject *object, int tag)
{
    if (object)
        object->setProperty(kTagProperty, tag);
}
