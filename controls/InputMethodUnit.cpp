/*
 * Walks every descendant object of a window, not only its direct children, and gives each the
 * input method setting that suits its kind.
 */
#include "controls/InputMethodUnit.h"

#include "controls/ControlTagUnit.h"
#include "controls/KXEditUnit.h"

#include <QTableView>

void ApplyInputMethod(QWidget *form, const QString &imeName)
{
    if (!form)
        return;
    const auto children = form->findChildren<QObject *>();
    for (QObject *child : children) {
        // Only the tagged object itself is skipped; its own children are still listed and handled.
        if (ControlTag(child) == 100)
            continue;
        // The input control type is a second base class beside the widget, so dynamic_cast finds
        // it.
        if (auto *input = dynamic_cast<TKXInputControl *>(child)) {
            input->setImeName(input->takesNoInputMethod() ? QString() : imeName);
        } else if (auto *grid = qobject_cast<QTableView *>(child)) {
            grid->setAttribute(Qt::WA_InputMethodEnabled, false);
        } else if (child->metaObject()->indexOfProperty("imeName") >= 0) {
            child->setProperty("imeName", imeName);
        }
    }
}
