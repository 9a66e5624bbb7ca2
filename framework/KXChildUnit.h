#pragma once
// One per data window: shows the window centred over the main window and tells the window
// manager when it closes, moves the focus with Enter and the arrow keys, refuses to close while
// a row is being added or edited, gives the controls the window's look, and reads and writes
// rights rows.
#include "framework/KXRightUnit.h"

#include <QObject>
#include <QString>

class QWidget;
class TKXKeyMover;

class TKXChild : public QObject {
    Q_OBJECT
public:
    // Placed on window; a second one on the same window throws
    // std::logic_error("TKXChild控件只能有一个").
    explicit TKXChild(QWidget *window);

    QWidget *window() const { return m_window; }

    bool EnterMove() const { return m_enterMove; }
    void SetEnterMove(bool on);
    // 1: Enter moves to the next control; 2: the down and up arrows move to the next and previous.
    int Options() const { return m_options; }
    void SetOptions(int options);
    // The window is not kept above other windows when shown.
    bool NotTopShow = false;
    QString DataBaseName;
    // Colours as 0xRRGGBB: the window colour (grids and edits while browsing), labels, editing, focus.
    int Color;
    int LabelColor;
    int EditColor;
    int ColorOnFocus;

    // Centres the window over the main window (a window with tag 10 goes to the top-left corner)
    // and shows it; mode 1 (or NotTopShow) leaves it a plain window, anything else keeps it on top.
    QWidget *ShowChild(int mode);

    bool GetRights(const QString &groupName, const QString &programName, TRightSet &rights,
                   const QString &userId);
    QString GetRight(const QString &userId, const QString &groupId, const QString &programId, int index);
    bool SetRight(const QString &userId, const QString &groupId, const QString &programId, int index,
                  const QString &value);

    // The close guard, asked before the window's own handler: refuses (with its message) while a
    // query of the window with tag 0 is adding or editing a row.
    bool CloseQuery();
    // The window agreed to close: its grids keep their column layout, its queries close when the
    // window is freed on close, and the window manager drops it from the open-window list (once).
    void Close();

    // The look of the window's controls: font, grid and edit colours by tag. Done on first show.
    void SetUpControls();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_window;
    TKXKeyMover *m_mover;
    bool m_enterMove = true;
    int m_options = 3;
    bool m_setUp = false;
    bool m_closed = false;
};
