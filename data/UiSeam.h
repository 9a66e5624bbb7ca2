#pragma once
// The one door through which logic talks to the person at the screen: message boxes,
// file and folder choosers, opening a file with the desktop's program. Windows install the
// real one; tests install a recorder that answers from a script.
#include <QString>
#include <QtGlobal>
#include <QStringList>

class QObject;

class TUiSeam {
public:
    // Info: a refusal or a notice; Done: work that succeeded.
    enum class Kind { Info, Error, Question, Done };
    virtual ~TUiSeam() = default;
    // owner may be null: the active window, else the application window.
    virtual void showMessage(Kind kind, const QString &caption, const QString &text, QObject *owner) = 0;
    virtual bool askYesNo(const QString &caption, const QString &text, QObject *owner) = 0;
    // An information box with OK and Cancel; true for OK. Answered like a question unless a seam
    // shows it differently.
    virtual bool askOkCancel(const QString &caption, const QString &text, QObject *owner)
    {
        return askYesNo(caption, text, owner);
    }
    // Empty result means cancelled.
    virtual QString chooseFolder(const QString &caption, const QString &start) = 0;
    virtual QString chooseOpenFile(const QString &caption, const QString &dir, const QString &filter) = 0;
    virtual QString chooseSaveFile(const QString &caption, const QString &proposed, const QString &filter) = 0;
    // A colour as 0xRRGGBB, or -1 when cancelled.
    virtual int chooseColor(int initial) = 0;
    virtual bool openWithDesktop(const QString &path) = 0;
    // A password typed in a masked input (never shown, never kept by the seam); empty when
    // cancelled. Seams without a person answer empty.
    virtual QString askPassword(const QString &caption, const QString &label)
    {
        Q_UNUSED(caption);
        Q_UNUSED(label);
        return {};
    }
};

// Never null once the program or a test has started; the default one only writes to stderr.
TUiSeam &Ui();
// Replaces the seam; returns the previous one (not owned).
TUiSeam *SetUi(TUiSeam *seam);
