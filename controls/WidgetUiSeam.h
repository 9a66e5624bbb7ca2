#pragma once
// The seam as the person at the screen sees it: message boxes, file, folder and colour choosers
// and the desktop's program for a file. The application installs it with SetUi at start-up.
#include "data/UiSeam.h"

class TWidgetUiSeam final : public TUiSeam {
public:
    // Made once the application exists.
    TWidgetUiSeam();
    void showMessage(Kind kind, const QString &caption, const QString &text, QObject *owner) override;
    bool askYesNo(const QString &caption, const QString &text, QObject *owner) override;
    bool askOkCancel(const QString &caption, const QString &text, QObject *owner) override;
    QString chooseFolder(const QString &caption, const QString &start) override;
    QString chooseOpenFile(const QString &caption, const QString &dir, const QString &filter) override;
    QString chooseSaveFile(const QString &caption, const QString &proposed, const QString &filter) override;
    int chooseColor(int initial) override;
    bool openWithDesktop(const QString &path) override;
    QString askPassword(const QString &caption, const QString &label) override;
};

// "Pictures|*.bmp;*.jpg|All|*.*" (the older filter form) as "Pictures (*.bmp *.jpg);;All (*.*)";
// a filter already in the toolkit's form is returned unchanged.
QString ToolkitFilter(const QString &filter);
