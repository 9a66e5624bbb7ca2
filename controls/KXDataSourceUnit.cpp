/*
 * Ties a TKXQuery's state changes to the controls of its owner window. Each change runs ApplyState
 * before re-emitting stateChanged. ApplyState walks the owner window's widgets, decides per class
 * and ControlTag whether each is enabled, read-only and which colour it shows, and then enables
 * the record buttons for browsing or editing under the user's rights. SetRecordButtons also
 * triggers ApplyState, and setting ActiveColor to false stops every such change.
 */
#include "controls/KXDataSourceUnit.h"

#include "controls/ControlTagUnit.h"
#include "controls/KXComboEditUnit.h"
#include "controls/KXDBEditUnit.h"
#include "controls/KXDBLookupUnit.h"
#include "controls/KXEditUnit.h"
#include "data/SessionUnit.h"

#include <QAbstractItemView>
#include <QAction>
#include <QWidget>

namespace {

void setObjectEnabled(QObject *object, bool enabled)
{
    // Buttons may be widgets or actions; any other object, and a null pointer, is left as it is.
    if (auto *widget = qobject_cast<QWidget *>(object))
        widget->setEnabled(enabled);
    else if (auto *action = qobject_cast<QAction *>(object))
        action->setEnabled(enabled);
}

// The toolkit's own parts of composite widgets (calendar views, spin box edits) are not the
// window's controls.
bool isInternal(const QWidget *w) { return w->objectName().startsWith(QStringLiteral("qt_")); }

// A lookup list box is an item view but also an input control, so it is not treated as a grid.
bool isGrid(QWidget *w) { return qobject_cast<QAbstractItemView *>(w) && !dynamic_cast<TKXInputControl *>(w); }

// Edits, data-bound edits, the combo-edits and data-bound combo boxes.
bool isEditGroup(QWidget *w)
{
    return qobject_cast<TKXEdit *>(w) || qobject_cast<TKXMEdit *>(w) || qobject_cast<TKXCustomComboEdit *>(w)
           || qobject_cast<TKXDBComboBox *>(w);
}

bool isLookup(QWidget *w) { return qobject_cast<TKXDBLookupListBox *>(w) || qobject_cast<TKXDBLookupComboBox *>(w); }

bool isPlainList(QWidget *w) { return qobject_cast<TKXListBox *>(w) || qobject_cast<TKXComboBox *>(w); }

} // namespace

TKXDataSource::TKXDataSource(QWidget *owner)
    : QObject(owner), BrowseColor(BgrToRgb(14875896)), EditColor(clWhite), ColorOnFocus(clAqua), m_owner(owner)
{
}

void TKXDataSource::SetDataSet(TKXQuery *query)
{
    // The previous query's stateChanged must stop driving this window.
    disconnect(m_connection);
    m_dataSet = query;
    if (query)
        m_connection = connect(query, &TKXQuery::stateChanged, this, &TKXDataSource::onStateChanged);
    emit dataSetChanged();
}

void TKXDataSource::onStateChanged(TKXQuery::State state)
{
    // Controls are switched first, so handlers of stateChanged already see the new enabled and
    // read-only states.
    ApplyState();
    emit stateChanged(state);
}

void TKXDataSource::ApplyState()
{
    // With ActiveColor off neither the controls nor the buttons change.
    if (!ActiveColor || !m_owner)
        return;
    const bool browse = !IsEditing();
    applyControls(browse);
    applyButtons(browse);
}

void TKXDataSource::applyControls(bool browse)
{
    // findChildren is recursive, so controls nested in panels and tabs are reached too.
    const auto widgets = m_owner->findChildren<QWidget *>();
    for (QWidget *w : widgets) {
        // Controls of windows opened from this one (editors, pickers) follow their own source.
        if (w->window() != m_owner || isInternal(w))
            continue;
        const int tag = ControlTag(w);
        // Tag 100 leaves a control out of every rule.
        if (tag == 100)
            continue;
        // Tags 30 and 5 are enabled only while browsing, whatever their class.
        if (tag == 30 || tag == 5) {
            w->setEnabled(browse);
            continue;
        }
        if (isGrid(w)) {
            // A grid with tag 1 stays enabled while editing.
            if (tag != 1)
                w->setEnabled(browse);
            continue;
        }
        if (tag == 3 || tag == 4) {
            // Tags 3 and 4 keep a data-bound edit read-only and click-focused in every state;
            // other classes with these tags get no change, not even colour.
            if (auto *edit = qobject_cast<TKXDBEdit *>(w)) {
                edit->setInputReadOnly(true);
                edit->setFocusPolicy(Qt::ClickFocus);
            }
            continue;
        }
        auto *input = dynamic_cast<TKXInputControl *>(w);
        if (!input)
            continue;
        // Order matters: data-bound and lookup combos are also TKXComboBox, so they must match
        // their own group before the plain-list test.
        if (isEditGroup(w)) {
            // For example, tag 2 stays read-only while editing, as does a combo-edit with tag 7.
            // The drop button of tags 6 and 7 works only while browsing, any other only while
            // editing.
            input->setInputReadOnly(browse || tag == 2 || (tag == 7 && qobject_cast<TKXCustomComboEdit *>(w)));
            if (auto *combo = qobject_cast<TKXCustomComboEdit *>(w))
                combo->setButtonEnabled(tag == 6 || tag == 7 ? browse : !browse);
        } else if (isLookup(w)) {
            // Tags 2 and 200 keep a lookup selectable while browsing.
            input->setInputReadOnly(browse && tag != 2 && tag != 200);
        } else if (isPlainList(w)) {
            // A plain list is disabled while editing, unless it has tag 2.
            w->setEnabled(browse || tag == 2);
        } else {
            // Other input controls keep their colour.
            continue;
        }
        input->setColor(browse ? BrowseColor : EditColor);
        input->setColorOnFocus(browse ? BrowseColor : ColorOnFocus);
    }
}

void TKXDataSource::SetRecordButtons(const TRecordButtons &b)
{
    Button_Add = b.Add;
    Button_Edit = b.Edit;
    Button_Delete = b.Delete;
    Button_Save = b.Save;
    Button_Cancel = b.Cancel;
    Button_Find = b.Find;
    Button_Print = b.Print;
    Button_Check = b.Check;
    Button_Close = b.Close;
    Button_First = b.First;
    Button_Prior = b.Prior;
    Button_Next = b.Next;
    Button_Last = b.Last;
    // The new buttons take the current state at once.
    ApplyState();
}

void TKXDataSource::applyButtons(bool browse)
{
    // Every button that works on browsed rows, with the right it also needs (or none).
    const QList<std::pair<QObject *, const bool *>> browseButtons = {
        {ButtonAdd, &RightAdd},     {ButtonNew, &RightAdd},        {Button_Add, &RightAdd},
        {Button_New, &RightAdd},    {ButtonEdit, &RightEdit},      {Button_Edit, &RightEdit},
        {ButtonDelete, &RightDelete}, {Button_Delete, &RightDelete}, {ButtonPrint, &RightPrint},
        {Button_Print, &RightPrint}, {ButtonCheck, &RightCheck},   {Button_Check, &RightCheck},
        {ButtonFind, nullptr},      {Button_Find, nullptr},        {Button_Close, nullptr},
        {ButtonFirst, nullptr},     {Button_First, nullptr},       {ButtonPrior, nullptr},
        {Button_Prior, nullptr},    {ButtonNext, nullptr},         {Button_Next, nullptr},
        {ButtonLast, nullptr},      {Button_Last, nullptr},        {ButtonOther, nullptr},
        {SpeedButton1, nullptr},    {SpeedButton2, nullptr},       {SpeedButton3, nullptr},
        {SpeedButton4, nullptr},    {SpeedButton5, nullptr},
    };
    // For example, with RightDelete false both delete buttons stay disabled in either state.
    for (const auto &[button, right] : browseButtons)
        setObjectEnabled(button, browse && (!right || *right));
    // Save and Cancel work only while editing and need no right.
    for (QObject *button : {ButtonSave.data(), Button_Save.data(), ButtonCancel.data(), Button_Cancel.data()})
        setObjectEnabled(button, !browse);
}
