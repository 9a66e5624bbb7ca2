#pragma once
// The row of command buttons at the foot of a small window ("确定" and "关闭" and the like).
#include <QHBoxLayout>
#include <functional>

class QPushButton;

// Pushed to the right, the buttons in the order added. They are not auto-default: Enter in an
// input moves on instead of pressing one, and Enter on a focused button presses it.
class TButtonRow : public QHBoxLayout {
public:
    // The buttons belong to window.
    explicit TButtonRow(QWidget *window);

    // A button at the row's end named name (the control name tests find it by); click runs when
    // it is pressed, and on key (Qt::Key_F3 …) anywhere in the window when a key is given.
    QPushButton *Add(const char *name, const QString &caption, std::function<void()> click = {}, int key = 0);
    // The same, standing in front of before (a window derived from another adding its own).
    QPushButton *AddBefore(QPushButton *before, const char *name, const QString &caption, std::function<void()> click);
    // The same at the row's left end, apart from the others ("全部数据" beside 确认 and 关闭).
    QPushButton *AddLeft(const char *name, const QString &caption, std::function<void()> click);

private:
    QPushButton *make(const char *name, const QString &caption, std::function<void()> click, int key);

    QWidget *m_window;
    int m_left = 0; // buttons before the stretch
};
