#pragma once
// The integer "tag" a window gives a control; the data source and the window manager read
// meaning from it (for example 100: leave this control alone). Kept as a dynamic property so
// that any QObject can carry one.
class QObject;

int ControlTag(const QObject *object);
void SetControlTag(QObject *object, int tag);
