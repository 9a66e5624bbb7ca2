/*
 * Gives a plain input a style sheet with the session colours EditColor and FocusColor.
 */
#include "app/FormLookUnit.h"

#include "data/SessionUnit.h"

#include <QColor>
#include <QWidget>

void ApplySessionColours(QWidget *input)
{
    const QString edit = QColor::fromRgb(QRgb(EditColor)).name();
    const QString focus = QColor::fromRgb(QRgb(FocusColor)).name();
    const QString cls = input->metaObject()->className();
    // The selector is the widget's class name. For a QLineEdit the sheet reads "QLineEdit {
    // background: …; } QLineEdit:focus { background: …; }".
    input->setStyleSheet(QStringLiteral("%1 { background: %2; } %1:focus { background: %3; }").arg(cls, edit, focus));
}
