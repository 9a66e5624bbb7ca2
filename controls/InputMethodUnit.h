#pragma once
// Gives every input control of a window the chosen input method (the ImeName setting).
#include <QString>

class QWidget;

// Controls of the edit family take imeName unless they are number or date fields; grids take
// none; any other child object with an "imeName" property (the search dialogs) gets it set;
// controls with tag 100 are left alone.
void ApplyInputMethod(QWidget *form, const QString &imeName);
