#pragma once
// The real UI seam: message boxes, choosers and the desktop's "open".
#include "data/UiSeam.h"

class TWidgetUiSeam : public TUiSeam {
public:
    void showMessage(Kind kind, const QString &caption, const QString &text, QObject *owner) override;
    bool askYesNo(const QString &caption, const QString &text, QObject *owner) override;
    QString chooseFolder(const QString &caption, const QString &start) override;
    QString chooseOpenFile(const QString &caption, const QString &dir, const QString &filter) override;
    QString chooseSaveFile(const QString &caption, const QString &proposed, const QString &filter) override;
    int chooseColor(int initial) override;
    bool openWithDesktop(const QString &path) override;
};
