/*
 * Binds edit controls to one field of a data source's current query. TKXFieldLink follows the
 * source and its query. It emits recordChanged when the shown value may differ and editingChanged
 * when the query's state changes, and the controls answer with showField and updateReadOnly. Only
 * user input, through textEdited or textActivated, goes back through writeText, so text set by
 * showField is never written back.
 */
#include "controls/KXDBEditUnit.h"

#include "controls/KXDataSourceUnit.h"
#include "data/KXFun.h"
#include "data/SchemaUnit.h"

#include <QApplication>
#include <QFormLayout>
#include <QKeyEvent>
#include <QValidator>

// ---- TKXFieldLink ----

TKXFieldLink::TKXFieldLink(QObject *control) : QObject(control) {}

void TKXFieldLink::SetDataSource(TKXDataSource *source)
{
    // Only this link's connections to the old source are dropped.
    if (m_dataSource)
        disconnect(m_dataSource, nullptr, this, nullptr);
    m_dataSource = source;
    if (source)
        connect(source, &TKXDataSource::dataSetChanged, this, &TKXFieldLink::connectQuery);
    // Reconnects right away so the control shows the new source's record and read-only state at
    // once.
    connectQuery();
}

void TKXFieldLink::SetDataField(const QString &field)
{
    m_field = field;
    // The control reloads its text for the new field.
    emit recordChanged();
}

TKXDataSource *TKXFieldLink::DataSource() const { return m_dataSource.data(); }

TKXQuery *TKXFieldLink::query() const { return m_dataSource ? m_dataSource->DataSet() : nullptr; }

bool TKXFieldLink::hasField() const
{
    TKXQuery *q = query();
    return q && q->IsActive() && !m_field.isEmpty() && q->HasField(m_field);
}

bool TKXFieldLink::editing() const
{
    TKXQuery *q = query();
    return q && q->IsEditing();
}

QString TKXFieldLink::fieldText() const { return hasField() ? query()->FieldText(m_field) : QString(); }

bool TKXFieldLink::writeText(const QString &text)
{
    if (!editing() || !hasField())
        return false;
    // m_writing hides the query's fieldChanged echo of this very write, so the edit is not reset
    // under the cursor while the user types.
    m_writing = true;
    const bool ok = query()->SetFieldText(m_field, text);
    m_writing = false;
    return ok;
}

int TKXFieldLink::textWidth() const
{
    TKXQuery *q = query();
    // 0 means no width limit: no table, an unknown column, or a column that is not text.
    if (!q || q->TableName().isEmpty())
        return 0;
    const Schema::Column *column = Schema::FindColumn(q->TableName(), m_field);
    return column && column->type == Schema::ColType::Text ? column->width : 0;
}

bool TKXFieldLink::acceptsChar(QChar c) const
{
    TKXQuery *q = query();
    // Without a table or a known column every character is allowed.
    if (!q || q->TableName().isEmpty())
        return true;
    const Schema::Column *column = Schema::FindColumn(q->TableName(), m_field);
    if (!column)
        return true;
    // Only ASCII digits count, so a full-width digit is refused in a numeric column. Example: '-'
    // passes for an Integer column, '.' only for a Number column, and 'a' for neither.
    const bool digitOrSign = (c.isDigit() && c.unicode() < 128) || c == u'+' || c == u'-';
    switch (column->type) {
    case Schema::ColType::Integer:
        return digitOrSign;
    case Schema::ColType::Number:
        return digitOrSign || c == u'.' || c == u',' || c == u'e' || c == u'E';
    default:
        return true;
    }
}

void TKXFieldLink::connectQuery()
{
    // The connections to the previous query are dropped first, so signals from a query the source
    // no longer uses stop arriving.
    for (const auto &c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    if (TKXQuery *q = query()) {
        m_connections << connect(q, &TKXQuery::recordChanged, this, &TKXFieldLink::recordChanged)
                      << connect(q, &TKXQuery::afterOpen, this, &TKXFieldLink::recordChanged)
                      << connect(q, &TKXQuery::fieldChanged, this,
                                 [this](const QString &name) {
                                     // Field names match without regard to case.
                                     if (!m_writing && name.compare(m_field, Qt::CaseInsensitive) == 0)
                                         emit recordChanged();
                                 })
                      << connect(q, &TKXQuery::stateChanged, this, [this] {
                             // A state change can alter both the read-only state and the value
                             // shown.
                             emit editingChanged();
                             emit recordChanged();
                         });
    }
    // Emitted even with no query, so the control empties and re-checks its read-only state.
    emit editingChanged();
    emit recordChanged();
}

namespace {
// Text columns hold a number of GBK bytes: a Chinese character takes two. A text that is longer
// already (an old row) can still be shortened; only typing past the width is refused.
class TByteWidthValidator : public QValidator {
public:
    TByteWidthValidator(int bytes, QObject *parent) : QValidator(parent), m_bytes(bytes) {}
    // Example: a width of 10 admits 5 Chinese characters or 10 ASCII ones.
    State validate(QString &input, int &) const override { return GbkBytes(input) <= m_bytes ? Acceptable : Invalid; }

private:
    int m_bytes;
};

// Shows the field in a line edit without disturbing the cursor when nothing changed.
void showText(QLineEdit *edit, TKXFieldLink *link)
{
    const QString text = link->fieldText();
    // The validator is added once, the first time the column's width is known, which needs an open
    // query with a table name.
    if (const int width = link->textWidth(); width > 0 && !edit->validator())
        edit->setValidator(new TByteWidthValidator(width, edit));
    // Returning here keeps the cursor and selection while the user types.
    if (edit->text() == text)
        return;
    edit->setText(text);
    // A text longer than its box is read from its beginning (setting it shows its end) and
    // whole in the tool tip.
    if (!edit->hasFocus())
        edit->setCursorPosition(0);
    // The tool tip appears only when the text is wider than the box less 8 pixels.
    edit->setToolTip(edit->fontMetrics().horizontalAdvance(text) > edit->width() - 8 ? text : QString());
}
} // namespace

// ---- TKXDBEdit ----

TKXDBEdit::TKXDBEdit(QWidget *parent) : TKXEdit(parent), m_link(new TKXFieldLink(this))
{
    connect(m_link, &TKXFieldLink::recordChanged, this, &TKXDBEdit::showField);
    connect(m_link, &TKXFieldLink::editingChanged, this, [this] { updateReadOnly(); });
    connect(this, &QLineEdit::textEdited, m_link, &TKXFieldLink::writeText);
    updateReadOnly();
}

void TKXDBEdit::showField() { showText(this, m_link); }

// ---- TKXDBComboEdit ----

TKXDBComboEdit::TKXDBComboEdit(QWidget *parent) : TKXCustomComboEdit(parent), m_link(new TKXFieldLink(this))
{
    connect(m_link, &TKXFieldLink::recordChanged, this, &TKXDBComboEdit::showField);
    connect(m_link, &TKXFieldLink::editingChanged, this, [this] { updateReadOnly(); });
    connect(this, &QLineEdit::textEdited, m_link, &TKXFieldLink::writeText);
    updateReadOnly();
}

void TKXDBComboEdit::showField() { showText(this, m_link); }

void TKXDBComboEdit::keyPressEvent(QKeyEvent *event)
{
    const QString typed = event->text();
    // Only single printable characters typed into an editable box are checked; other keys go on to
    // the base class.
    if (!isReadOnly() && typed.size() == 1 && typed.at(0).isPrint() && !m_link->acceptsChar(typed.at(0))) {
        QApplication::beep();
        event->accept();
        return;
    }
    TKXCustomComboEdit::keyPressEvent(event);
}

// ---- TKXDBComboBox ----

TKXDBComboBox::TKXDBComboBox(QWidget *parent) : TKXComboBox(parent), m_link(new TKXFieldLink(this))
{
    connect(m_link, &TKXFieldLink::recordChanged, this, &TKXDBComboBox::showField);
    connect(m_link, &TKXFieldLink::editingChanged, this, [this] { updateReadOnly(); });
    connect(this, &QComboBox::textActivated, m_link, &TKXFieldLink::writeText);
    connect(lineEdit(), &QLineEdit::textEdited, m_link, &TKXFieldLink::writeText);
    updateReadOnly();
}

void TKXDBComboBox::showField()
{
    const QString text = m_link->fieldText();
    // Set only on a difference, so the box's edit text is not reset needlessly.
    if (currentText() != text)
        setCurrentText(text);
}

TKXDBEdit *AddFieldEdit(QFormLayout *form, QWidget *parent, TKXDataSource *source, const char *name,
                        const QString &field, const QString &label, int maxLength)
{
    auto *edit = new TKXDBEdit(parent);
    edit->setObjectName(QLatin1StringView(name));
    // 0 leaves the edit's default length.
    if (maxLength)
        edit->setMaxLength(maxLength);
    // Each of these two calls refreshes the edit, so the field is shown as soon as both are set.
    edit->SetDataSource(source);
    edit->SetDataField(field);
    form->addRow(label, edit);
    return edit;
}
