/*
 * Gives a window its shared behaviour: a key mover for moving between inputs with Enter, control
 * colours on the first show, placing and showing the window, reading and writing rights, and the
 * checks and tidy-up on close. The constructor allows only one direct TKXChild per window. The
 * event filter on the window runs SetUpControls once, at its first Show. CloseQuery is asked
 * before a close. Close saves grid layouts, closes the queries of windows that free themselves,
 * and tells the main manager once.
 */
#include "framework/KXChildUnit.h"

#include "controls/ControlTagUnit.h"
#include "controls/KXEditUnit.h"
#include "controls/KXKeyMoveUnit.h"
#include "controls/KXNDBGridUnit.h"
#include "data/EngineUnit.h"
#include "data/KXFun.h"
#include "data/KXQueryUnit.h"
#include "data/SessionUnit.h"
#include "framework/KXMainUnit.h"

#include <QEvent>
#include <QFont>
#include <QScreen>
#include <QTableView>
#include <QWidget>
#include <cmath>
#include <stdexcept>

TKXChild::TKXChild(QWidget *window)
    : QObject(window), Color(BrowseColor), LabelColor(::LabelColor), EditColor(::EditColor),
      ColorOnFocus(FocusColor), m_window(window)
{
    // The count already includes this object, made a child by QObject(window), so a second
    // TKXChild gives 2 and throws.
    if (window->findChildren<TKXChild *>(Qt::FindDirectChildrenOnly).size() > 1)
        throw std::logic_error("TKXChild控件只能有一个");
    // The mover starts with the current options; SetEnterMove and SetOptions forward later changes
    // to it.
    m_mover = new TKXKeyMover(window, m_options);
    window->installEventFilter(this);
}

void TKXChild::SetEnterMove(bool on)
{
    m_enterMove = on;
    m_mover->setEnabled(on);
}

void TKXChild::SetOptions(int options)
{
    m_options = options;
    m_mover->setOptions(options);
}

QWidget *TKXChild::ShowChild(int mode)
{
    // adjustSize runs only when the window was never resized, so an explicit size is kept.
    if (!m_window->testAttribute(Qt::WA_Resized))
        m_window->adjustSize();
    if (ControlTag(m_window) == 10) {
        m_window->move(-4, -4);
    } else {
        const QWidget *owner = m_window->parentWidget() ? m_window->parentWidget()->window() : nullptr;
        // The window is centred over the frame of the owner's window. With no owner, or an empty
        // area, the screen's available area is used.
        QRect area = owner ? owner->frameGeometry() : QRect();
        if (area.isEmpty() && m_window->screen())
            area = m_window->screen()->availableGeometry();
        const QSize size = m_window->frameGeometry().size();
        // Top is half the spare height plus 5, capped at 90. Left is half the spare width minus 1,
        // at least 2. An area of 1000x800 and a window of 600x400 gives top min(205,90)=90 and
        // left 199.
        const int top = std::min(int(std::lround((area.height() - size.height()) / 2.0 + 5)), 90);
        const int left = std::max(int(std::lround((area.width() - size.width()) / 2.0 - 1)), 2);
        m_window->move(area.x() + left, area.y() + top);
    }
    if (!m_window->isVisible()) {
        // The stays-on-top flag is set only while the window is hidden, because changing window
        // flags on a visible widget hides it.
        if (mode != 1 && !NotTopShow)
            m_window->setWindowFlag(Qt::WindowStaysOnTopHint, true);
        m_window->show();
    }
    return m_window;
}

bool TKXChild::GetRights(const QString &groupName, const QString &programName, TRightSet &rights,
                         const QString &userId)
{
    return ReadRights(DataBaseName, groupName, programName, userId, rights);
}

QString TKXChild::GetRight(const QString &userId, const QString &groupId, const QString &programId, int index)
{
    return ReadRight(DataBaseName, userId, groupId, programId, index);
}

bool TKXChild::SetRight(const QString &userId, const QString &groupId, const QString &programId, int index,
                        const QString &value)
{
    return WriteRight(DataBaseName, userId, groupId, programId, index, value);
}

bool TKXChild::CloseQuery()
{
    const auto queries = m_window->findChildren<TKXQuery *>();
    for (const TKXQuery *query : queries) {
        // Only tag-0 queries block the close; queries with any other tag may be left in editing.
        if (ControlTag(query) == 0 && query->IsEditing()) {
            ShowInfo(QStringLiteral("必须先保存或取消新增的数据或修改后的数据"));
            return false;
        }
    }
    return true;
}

void TKXChild::Close()
{
    const auto grids = m_window->findChildren<TKXNDBGrid *>();
    for (TKXNDBGrid *grid : grids) {
        // Each grid's error is caught on its own, so the other grids still save their layouts.
        try {
            grid->SaveLayout();
        } catch (const EDBEngineError &) {
            // The window still closes; only the column widths are not kept.
            ShowInfo(QStringLiteral("数据库操作过程发生错误"));
        }
    }
    // A window kept by its caller (a pick list) still has its rows read after it closed.
    if (m_window->testAttribute(Qt::WA_DeleteOnClose)) {
        const auto queries = m_window->findChildren<TKXQuery *>();
        for (TKXQuery *query : queries)
            query->CloseQuery();
    }
    // m_closed makes sure the manager is told only once, even if Close runs again.
    if (m_closed)
        return;
    m_closed = true;
    if (TKXMain *manager = TKXMain::Of(m_window->parentWidget()))
        manager->ChildClosed(m_window);
}

void TKXChild::SetUpControls()
{
    // Set first, so later Show events do not repeat the set-up.
    m_setUp = true;
    m_window->setFont(QFont(QStringLiteral("宋体"), 9));
    const auto children = m_window->findChildren<QWidget *>();
    for (QWidget *child : children) {
        const int tag = ControlTag(child);
        if (auto *grid = qobject_cast<QTableView *>(child)) {
            // A grid gets Color, a pointing-hand cursor, and whole-row selection when its tag is
            // 100.
            if (auto *kxGrid = qobject_cast<TKXNDBGrid *>(grid))
                kxGrid->setColor(Color);
            grid->viewport()->setCursor(Qt::PointingHandCursor);
            if (tag == 100)
                grid->setSelectionBehavior(QAbstractItemView::SelectRows);
        } else if (auto *input = dynamic_cast<TKXInputControl *>(child)) {
            // Tag 3 takes LabelColor, tag 100 takes EditColor and the focus colour, and any other
            // tag takes Color.
            if (tag == 3) {
                input->setColor(LabelColor);
            } else if (tag == 100) {
                input->setColor(EditColor);
                input->setColorOnFocus(ColorOnFocus);
            } else {
                input->setColor(Color);
            }
        }
    }
}

bool TKXChild::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::Show && !m_setUp)
        SetUpControls();
    // Never consumes an event; the window still handles its Show.
    return QObject::eventFilter(watched, event);
}
