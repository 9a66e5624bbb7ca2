#pragma once
// Column widths of the value chooser, fitted to about a hundred characters in all.
#include <QList>

// Widths in characters. Up to 101 in all, every column grows alike; above that the wide columns
// are cut down in steps. Every column keeps a width of at least one character.
QList<int> FitColumnWidths(const QList<int> &widths);
