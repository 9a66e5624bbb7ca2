/*
 * Opens modal dialogs through one function and keeps a queue of prepared actions, each ExecModal
 * taking at most one. The zero timer fires only once exec's loop runs, and is dropped if the
 * dialog is destroyed first.
 */
#include "controls/ModalUnit.h"

#include <QDialog>
#include <QQueue>
#include <QTimer>

namespace {
QQueue<std::function<void(QDialog *)>> g_actions;
}

int ExecModal(QDialog *dialog)
{
    if (!g_actions.isEmpty()) {
        auto action = g_actions.dequeue();
        QTimer::singleShot(0, dialog, [dialog, action] { action(dialog); });
    }
    return dialog->exec();
}

void SetNextModalAction(std::function<void(QDialog *)> action) { g_actions.enqueue(std::move(action)); }

int PendingModalActions() { return int(g_actions.size()); }

void ClearModalActions() { g_actions.clear(); }
