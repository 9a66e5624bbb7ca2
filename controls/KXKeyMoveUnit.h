#pragma once
// Enter and the arrow keys move between the input controls of a window. The window manager
// puts one on every data window; the edit family only answers OnSelect first.
#include <QObject>
#include <QPointer>

class QWidget;

class TKXKeyMover : public QObject {
    Q_OBJECT
public:
    enum Option { EnterMoves = 1, ArrowsMove = 2 };
    explicit TKXKeyMover(QWidget *window, int options = EnterMoves | ArrowsMove);
    ~TKXKeyMover() override;

    int options() const { return m_options; }
    void setOptions(int options) { m_options = options; }
    bool enabled() const { return m_enabled; }
    void setEnabled(bool on) { m_enabled = on; }

    // Moves the focus of window to the next (or previous) control that takes Tab focus.
    static void MoveFocus(QWidget *window, bool forward);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool handleKey(QWidget *focused, int key);

    QPointer<QWidget> m_window;
    int m_options;
    bool m_enabled = true;
};
