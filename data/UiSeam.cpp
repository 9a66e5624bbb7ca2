/*
 * Holds the UI seam for the whole program. A console fallback prints every message to stderr and
 * answers each question, chooser and colour request as declined or cancelled. SetUi swaps the
 * installed seam and Ui returns whichever one is current.
 */
#include "data/UiSeam.h"

#include <cstdio>

namespace {
// Used before any window exists (and by tools without a screen).
class ConsoleSeam final : public TUiSeam {
public:
    void showMessage(Kind, const QString &caption, const QString &text, QObject *) override
    {
        std::fprintf(stderr, "%s: %s\n", qPrintable(caption), qPrintable(text));
    }
    bool askYesNo(const QString &caption, const QString &text, QObject *owner) override
    {
        showMessage(Kind::Question, caption, text, owner);
        // Without a person to answer, every question is declined.
        return false;
    }
    QString chooseFolder(const QString &, const QString &) override { return {}; }
    QString chooseOpenFile(const QString &, const QString &, const QString &) override { return {}; }
    QString chooseSaveFile(const QString &, const QString &, const QString &) override { return {}; }
    int chooseColor(int) override { return -1; }
    bool openWithDesktop(const QString &) override { return false; }
};

ConsoleSeam g_console;
TUiSeam *g_seam = &g_console;
} // namespace

TUiSeam &Ui() { return *g_seam; }

TUiSeam *SetUi(TUiSeam *seam)
{
    TUiSeam *old = g_seam;
    // Passing null puts the console seam back, so Ui() never dereferences null.
    g_seam = seam ? seam : &g_console;
    return old;
}
