/*
 * Lays out a window's command buttons. A stretch added first pushes Add's buttons to the right,
 * while AddLeft inserts its buttons before that stretch.
 */
#include "controls/ButtonRowUnit.h"

#include <QPushButton>
#include <QShortcut>

#include <algorithm>

TButtonRow::TButtonRow(QWidget *window) : m_window(window) { addStretch(); }

QPushButton *TButtonRow::Add(const char *name, const QString &caption, std::function<void()> click, int key)
{
    QPushButton *button = make(name, caption, std::move(click), key);
    addWidget(button);
    return button;
}

QPushButton *TButtonRow::AddBefore(QPushButton *before, const char *name, const QString &caption,
                                   std::function<void()> click)
{
    QPushButton *button = make(name, caption, std::move(click), 0);
    // indexOf gives -1 when before is not in the row; the button then goes to position 0, the
    // row's left end.
    insertWidget(std::max(0, indexOf(before)), button);
    return button;
}

QPushButton *TButtonRow::AddLeft(const char *name, const QString &caption, std::function<void()> click)
{
    QPushButton *button = make(name, caption, std::move(click), 0);
    // m_left counts the left buttons, so each new one follows the previous left button and stays
    // in front of the stretch.
    insertWidget(m_left++, button);
    return button;
}

QPushButton *TButtonRow::make(const char *name, const QString &caption, std::function<void()> click, int key)
{
    auto *button = new QPushButton(caption, m_window);
    button->setObjectName(QLatin1StringView(name));
    button->setAutoDefault(false);
    // The shortcut takes its own copy of click, so it is made before click is moved into the
    // connection below.
    if (key && click)
        new QShortcut(QKeySequence(key), m_window, m_window, click);
    if (click)
        QObject::connect(button, &QPushButton::clicked, m_window, std::move(click));
    return button;
}
