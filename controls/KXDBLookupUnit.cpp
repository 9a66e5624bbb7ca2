/*
 * Holds a query, a list field and a key field in TKXListSource, and re-emits changed whenever any
 * of them is set or the query reopens. The list box and the combo box each connect changed to
 * takeModel, which shows the query's model in the column of the list field. KeyValue maps the
 * chosen row back through keyAt to that row's KeyField value. The list box, when read-only,
 * swallows keys and clicks, so its selection cannot be changed by the user.
 */
#include "controls/KXDBLookupUnit.h"

#include "data/KXQueryUnit.h"

#include <QKeyEvent>
#include <QMouseEvent>

// ---- TKXListSource ----

void TKXListSource::SetListSource(TKXQuery *query)
{
    // Drops the afterOpen connection of the previous query, so it no longer refreshes the
    // controls.
    disconnect(m_opened);
    m_query = query;
    if (query)
        m_opened = connect(query, &TKXQuery::afterOpen, this, &TKXListSource::changed);
    // Emitted even for a null query, so the controls re-take their model at once.
    emit changed();
}

void TKXListSource::SetListField(const QString &field)
{
    m_listField = field;
    emit changed();
}

int TKXListSource::listColumn() const
{
    // Any negative index from the query, like the -1 used when there is no query, becomes column
    // 0.
    const int column = m_query ? m_query->FieldIndex(m_listField) : -1;
    return std::max(0, column);
}

QString TKXListSource::keyAt(int row) const
{
    // A negative row is what a combo with no choice reports (-1), so it gives an empty key.
    if (!m_query || row < 0 || KeyField.isEmpty())
        return {};
    return m_query->ValueAt(row, KeyField).toString();
}

// ---- TKXDBLookupListBox ----

TKXDBLookupListBox::TKXDBLookupListBox(QWidget *parent)
    : QListView(parent), TKXInputControl(this, {false, ImeRule::Unchanged, false}), m_source(new TKXListSource(this))
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(m_source, &TKXListSource::changed, this, &TKXDBLookupListBox::takeModel);
}

void TKXDBLookupListBox::takeModel()
{
    TKXQuery *query = m_source->ListSource();
    QAbstractItemModel *model = query ? query->Model() : nullptr;
    // Setting the same model again would replace the selection model and lose the selection.
    if (this->model() != model)
        setModel(model);
    if (model)
        setModelColumn(m_source->listColumn());
}

QString TKXDBLookupListBox::KeyValue() const
{
    // Single selection leaves at most one selected row, so the first index is the chosen one.
    const QModelIndexList rows = selectionModel() ? selectionModel()->selectedIndexes() : QModelIndexList();
    return rows.isEmpty() ? QString() : m_source->keyAt(rows.first().row());
}

void TKXDBLookupListBox::selectionChanged(const QItemSelection &selected, const QItemSelection &deselected)
{
    QListView::selectionChanged(selected, deselected);
    emit selectionMoved();
}

void TKXDBLookupListBox::focusInEvent(QFocusEvent *event)
{
    enterControl();
    QListView::focusInEvent(event);
}

void TKXDBLookupListBox::focusOutEvent(QFocusEvent *event)
{
    leaveControl(event->reason());
    QListView::focusOutEvent(event);
}

void TKXDBLookupListBox::keyPressEvent(QKeyEvent *event)
{
    // Tab and Backtab still pass, so the focus can leave; other keys are accepted so they reach
    // neither the view nor the parent.
    if (m_locked && event->key() != Qt::Key_Tab && event->key() != Qt::Key_Backtab) {
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

void TKXDBLookupListBox::mousePressEvent(QMouseEvent *event)
{
    // The click still takes the focus, so entering the control (focus colour) still works.
    if (m_locked) {
        setFocus(Qt::MouseFocusReason);
        event->accept();
        return;
    }
    QListView::mousePressEvent(event);
}

// ---- TKXDBLookupComboBox ----

TKXDBLookupComboBox::TKXDBLookupComboBox(QWidget *parent)
    : TKXComboBox(parent, {false, ImeRule::Always, false}), m_source(new TKXListSource(this))
{
    connect(m_source, &TKXListSource::changed, this, &TKXDBLookupComboBox::takeModel);
}

void TKXDBLookupComboBox::takeModel()
{
    TKXQuery *query = m_source->ListSource();
    // Unlike the list box, the combo keeps its current model when there is no query or model.
    if (!query || !query->Model())
        return;
    if (model() != query->Model())
        setModel(query->Model());
    setModelColumn(m_source->listColumn());
}

QString TKXDBLookupComboBox::KeyValue() const { return m_source->keyAt(currentIndex()); }
