#pragma once
// The one way modal windows are opened, so that tests can drive them without a person.
#include <functional>

class QDialog;

// Shows dialog modally and returns its result.
int ExecModal(QDialog *dialog);
// The next ExecModal runs action on its dialog once the dialog is shown (tests answer through
// OnNextModal, which wraps this).
void SetNextModalAction(std::function<void(QDialog *)> action);
// Actions queued and not yet used by a modal window.
int PendingModalActions();
void ClearModalActions();
