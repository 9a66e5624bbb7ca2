/*
 * Implements the host calls a TKXQuery makes to reach its window. Controls are found by object
 * name among the window's descendants, or through a TKXFieldLink tied to this query and a field
 * name. The host is a child of its query and installs itself as the query's Host; window and query
 * are held through QPointer, so once either is gone the lookups find nothing and the loops return
 * early. AttachFormHost is the entry point and leaves an existing host in place.
 */
#include "framework/KXFormHostUnit.h"

#include "controls/ControlTagUnit.h"
#include "controls/KXDataSourceUnit.h" // KXDBEditUnit.h needs the complete type
#include "controls/KXDBEditUnit.h"
#include "controls/KXEditUnit.h"
#include "controls/KXNDBGridUnit.h"

#include <QComboBox>
#include <QLineEdit>
#include <QWidget>

TKXFormQueryHost::TKXFormQueryHost(QWidget *window, TKXQuery *query)
    : QObject(query), m_window(window), m_query(query)
{
    // This replaces any previous Host; AttachFormHost checks first so an existing one is kept.
    query->Host = this;
}

TKXFormQueryHost::~TKXFormQueryHost()
{
    // Host is cleared only while it still points here, so a host installed later is not cut off.
    if (m_query && m_query->Host == this)
        m_query->Host = nullptr;
}

QWidget *TKXFormQueryHost::controlNamed(const QString &name) const
{
    // An empty name gives null, because findChild with an empty name would match the first widget
    // of any name.
    return m_window && !name.isEmpty() ? m_window->findChild<QWidget *>(name) : nullptr;
}

void TKXFormQueryHost::FocusControlNamed(const QString &name)
{
    QWidget *control = controlNamed(name);
    // Controls tagged 5 and disabled controls are never focused by name.
    if (control && ControlTag(control) != 5 && control->isEnabled())
        control->setFocus(Qt::OtherFocusReason);
}

void TKXFormQueryHost::ColorControlNamed(const QString &name, int rgb)
{
    // A missing control, or one that is not a TKXInputControl, is ignored.
    if (auto *input = dynamic_cast<TKXInputControl *>(controlNamed(name)))
        input->setColor(rgb);
}

void TKXFormQueryHost::FocusControl(QObject *control)
{
    if (auto *widget = qobject_cast<QWidget *>(control); widget && widget->isEnabled())
        widget->setFocus(Qt::OtherFocusReason);
}

bool TKXFormQueryHost::FocusFieldControl(const QString &fieldName)
{
    if (!m_window)
        return false;
    const auto links = m_window->findChildren<TKXFieldLink *>();
    for (TKXFieldLink *link : links) {
        auto *control = qobject_cast<QWidget *>(link->parent());
        // The first link on this query whose field matches ignoring case wins, e.g. "NAME" finds a
        // link on "Name"; unlike the other focus calls, the enabled state is not checked.
        if (control && link->query() == m_query && link->DataField().compare(fieldName, Qt::CaseInsensitive) == 0) {
            control->setFocus(Qt::OtherFocusReason);
            return true;
        }
    }
    return false;
}

QString TKXFormQueryHost::ControlText(QObject *control)
{
    if (auto *edit = qobject_cast<QLineEdit *>(control))
        return edit->text();
    if (auto *combo = qobject_cast<QComboBox *>(control))
        return combo->currentText();
    // Other controls are read through their text property, giving an empty string when they have
    // none; a null control also gives an empty string.
    return control ? control->property("text").toString() : QString();
}

void TKXFormQueryHost::SetGridEnabled(bool enabled)
{
    if (!m_window)
        return;
    const auto grids = m_window->findChildren<TKXNDBGrid *>();
    for (TKXNDBGrid *grid : grids)
        if (grid->DataSet() == m_query && ControlTag(grid) != 1)
            grid->setEnabled(enabled);
}

void AttachFormHost(QWidget *window, TKXQuery *query)
{
    if (query && !query->Host)
        new TKXFormQueryHost(window, query);
}
