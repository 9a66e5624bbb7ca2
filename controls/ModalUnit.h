#pragma once
// The one way modal windows are opened, so that tests can drive them without a person.
#include <functional>

class QDialog;

// Shows dialog modally and returns its result.
int ExecModal(QDialog *dialog);
// Tests: the next ExecModal runs action on its dialog once the dialog is shown.
void SetNextModalAction(std::function<void(QDialog *)> action);
