/*
 * Gives the line edits, the list box and the combo boxes one shared input behaviour through
 * TKXInputControl, driven by each widget's event handlers. Focus-in calls enterControl, which
 * shows the focus colour (one control at a time, tracked globally), sets input-method hints for
 * the edit type and sets length limits. Focus-out calls leaveControl, which restores the colour
 * and checks a typed date. keyPressEvent runs refuseKey, which changes the letter case and filters
 * numeric keys through FilterKey, and then PassKeyOn, which hands the possibly replaced key to the
 * base widget. The combo box also blocks its popup, keys and wheel while read-only.
 */
#include "controls/KXEditUnit.h"

#include "data/EngineUnit.h"
#include "data/KXFun.h"
#include "data/SessionUnit.h"

#include <QApplication>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QWheelEvent>

namespace {

// QLineEdit's "no limit".
constexpr int kNoLimit = 32767;

// A maxLength of 32767 or more counts as no limit and reads as 0.
int limitOf(const QLineEdit *edit) { return edit->maxLength() >= kNoLimit ? 0 : edit->maxLength(); }

// Raises the limit only where it does not cut text already there (the toolkit truncates).
void setLimit(QLineEdit *edit, int limit)
{
    // For example, a 12-character text keeps its limit when a limit of 10 is asked for.
    if (edit->text().size() <= limit)
        edit->setMaxLength(limit);
}

// Focus moves caused by another window or a popup are not the user leaving the control.
bool isRealMove(Qt::FocusReason reason)
{
    return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
}

// The one control showing the focus colour. A box or a pick list takes the focus without the
// control leaving; when the focus then comes back elsewhere, that control must give the colour up.
TKXInputControl *g_focusColoured = nullptr;

} // namespace

namespace {
// Makes each row at least RoomyRowHeight tall, keeping any taller hint of the base delegate.
class TRoomyRows final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(std::max(size.height(), RoomyRowHeight(option.fontMetrics)));
        return size;
    }
};
} // namespace

// The font's line spacing plus 8 pixels.
int RoomyRowHeight(const QFontMetrics &metrics) { return metrics.lineSpacing() + 8; }

void GiveRowsRoom(QAbstractItemView *view)
{
    // The view is the delegate's parent, so it is destroyed with the view; a null view is ignored.
    if (view)
        view->setItemDelegate(new TRoomyRows(view));
}

bool IsNumericKind(TEditTypes kind) { return kind == etInteger || kind == etFloat || kind == etDate; }

QChar FilterKey(TEditTypes kind, const QString &text, int selStart, int selLength, int &maxLength, QChar key)
{
    // A selection starting at 0 is replaced by the key, so any key passes unchecked, even a
    // letter.
    const bool wholeFromStart = selLength > 0 && selStart == 0;
    switch (kind) {
    case etInteger:
    case etFloat: {
        if (wholeFromStart)
            return key;
        // A minus sign, typed or present, gives an unlimited edit a limit of 11 characters.
        if ((text.contains(u'-') || key == u'-') && maxLength == 0)
            maxLength = 11;
        // Only ASCII digits pass; other Unicode digits are refused.
        if (key.isDigit() && key.unicode() < 128)
            return key;
        // One minus only, wherever the cursor stands.
        if (key == u'-')
            return text.contains(u'-') ? QChar() : key;
        if (kind == etFloat && (key == u',' || key == u'.')) {
            // One decimal point, and always the point: thousands commas are stripped when read.
            if (text.contains(u',') || text.contains(u'.'))
                return {};
            // A comma is stored as the point.
            return u'.';
        }
        return {};
    }
    case etDate:
        // Dates take digits, '-' and '/' with no count check here; the length limit comes from
        // enterControl.
        if ((key.isDigit() && key.unicode() < 128) || key == u'-' || key == u'/')
            return key;
        return {};
    case etString:
    case etTime:
    case etPhone:
        break;
    }
    // String, time and phone kinds take any key.
    return key;
}

TKXInputControl::TKXInputControl(QWidget *self, Rules rules)
    : m_self(self), m_rules(rules), m_hasSelect(rules.selectEvent)
{
    m_savedColor = color();
}

TKXInputControl::~TKXInputControl()
{
    // Keeps the global pointer from outliving this control.
    if (g_focusColoured == this)
        g_focusColoured = nullptr;
}

int TKXInputControl::color() const
{
    // While the focus colour is shown, the palette holds that colour, so the control's own colour
    // is the saved one.
    if (m_focusColoured)
        return m_savedColor;
    // Masked to 0xRRGGBB, dropping the alpha byte.
    return int(m_self->palette().color(QPalette::Base).rgb() & 0xFFFFFF);
}

void TKXInputControl::setColor(int rgb)
{
    // While the focus colour shows, the new colour is what leaving brings back.
    if (m_focusColoured)
        m_savedColor = rgb;
    else
        showBackground(rgb);
}

void TKXInputControl::setColorOnFocus(int rgb)
{
    m_colorOnFocus = rgb;
    // A focused control shows the new focus colour at once.
    if (m_focusColoured)
        showBackground(rgb);
}

void TKXInputControl::setFocusColorChange(bool on)
{
    // Runs before the flag is cleared, so a coloured control gets its own colour back.
    if (!on)
        dropFocusColour();
    m_focusColorChange = on;
}

void TKXInputControl::dropFocusColour()
{
    // The global pointer is released even when no colour is shown.
    if (g_focusColoured == this)
        g_focusColoured = nullptr;
    if (!m_focusColoured)
        return;
    m_focusColoured = false;
    showBackground(m_savedColor);
}

void TKXInputControl::setEditType(TEditTypes kind)
{
    m_editType = kind;
    applyInputMethodAttribute();
}

void TKXInputControl::setImeName(const QString &name)
{
    m_imeName = name;
    applyInputMethodAttribute();
}

bool TKXInputControl::takesNoInputMethod() const
{
    // Only controls with the ByEditType rule turn the input method off, and only for integer,
    // float and date kinds.
    return m_rules.ime == ImeRule::ByEditType && IsNumericKind(m_editType);
}

void TKXInputControl::setInputReadOnly(bool on)
{
    m_readOnly = on;
    updateReadOnly();
}

void TKXInputControl::applyReadOnly(bool readOnly)
{
    if (QLineEdit *edit = textEdit())
        edit->setReadOnly(readOnly);
}

bool TKXInputControl::RunSelect()
{
    bool value = false;
    // Without a select event or a handler the answer is false.
    if (m_hasSelect && OnSelect)
        OnSelect(value);
    return value;
}

void TKXInputControl::showBackground(int rgb)
{
    QPalette p = m_self->palette();
    const QColor c = QColor::fromRgb(QRgb(rgb));
    p.setColor(QPalette::Base, c);
    auto *combo = qobject_cast<QComboBox *>(m_self);
    // The Button role is set too, since the combo's face is painted with it.
    if (combo)
        p.setColor(QPalette::Button, c);
    m_self->setPalette(p);
    // The combo hands its palette to its drop-down list; a list all in the focus colour reads as
    // every row chosen.
    if (combo && combo->view()) {
        QPalette list = combo->view()->palette();
        // The list keeps the application's default base colour.
        list.setColor(QPalette::Base, QApplication::palette(combo->view()).color(QPalette::Base));
        combo->view()->setPalette(list);
    }
}

void TKXInputControl::applyInputMethodAttribute()
{
    if (m_rules.ime == ImeRule::Unchanged)
        return;
    const bool off = takesNoInputMethod();
    Qt::InputMethodHints hints = Qt::ImhNone;
    if (off)
        hints = m_editType == etDate ? (Qt::ImhDate | Qt::ImhPreferNumbers)
                : m_editType == etInteger ? Qt::ImhDigitsOnly
                                          : Qt::ImhFormattedNumbersOnly;
    // Both the widget and its text edit get the attribute; a missing text edit is skipped.
    for (QWidget *w : {m_self, static_cast<QWidget *>(textEdit())}) {
        if (!w)
            continue;
        w->setAttribute(Qt::WA_InputMethodEnabled, !off);
        w->setInputMethodHints(hints);
    }
}

void TKXInputControl::enterControl()
{
    // A control left for a popup kept its colour, so it is released here.
    if (g_focusColoured && g_focusColoured != this)
        g_focusColoured->dropFocusColour();
    if (m_focusColorChange && !m_focusColoured) {
        // The current colour is saved before the focus colour replaces it.
        m_savedColor = color();
        m_focusColoured = true;
        g_focusColoured = this;
        showBackground(m_colorOnFocus);
    }
    if (m_rules.ime != ImeRule::Unchanged)
        m_imeName = takesNoInputMethod() ? QString() : ImeName;
    applyInputMethodAttribute();
    if (QLineEdit *edit = textEdit(); edit && m_rules.keyFilter) {
        // Floats get 16 only when unlimited; dates get 10 whenever the text fits.
        if (m_editType == etFloat && limitOf(edit) == 0)
            setLimit(edit, 16);
        else if (m_editType == etDate)
            setLimit(edit, 10);
    }
}

void TKXInputControl::leaveControl(Qt::FocusReason reason)
{
    // Popups and window switches keep the colour and skip the date check.
    if (!isRealMove(reason))
        return;
    dropFocusColour();
    if (m_rules.keyFilter && m_editType == etDate)
        checkDateOnLeave();
}

void TKXInputControl::checkDateOnLeave()
{
    QLineEdit *edit = textEdit();
    // Empty or parseable text, and read-only edits, raise no message.
    if (!edit || edit->isReadOnly())
        return;
    const QString text = edit->text().trimmed();
    if (text.isEmpty() || Engine::ParseDate(text).isValid())
        return;
    // After the focus change has finished, so the box does not fight with it; not when what moved
    // the focus (a save) has already told of the date meanwhile.
    QPointer<QWidget> self(m_self);
    // A change in the message count before the timer fires means a message was shown meanwhile,
    // and this one is dropped.
    const quint64 shown = MessageCount();
    // The lambda is bound to m_self, so it does not run once the widget is gone.
    QTimer::singleShot(0, m_self, [self, shown] {
        if (self && MessageCount() == shown)
            ShowInfo(QStringLiteral("请按格式YYYY-MM-DD 输入日期"));
    });
}

bool TKXInputControl::refuseKey(QKeyEvent *event, QString *replacement)
{
    QLineEdit *edit = textEdit();
    const QString typed = event->text();
    // Only one printable character is filtered; control keys and multi-character input pass
    // unchanged.
    if (!edit || typed.size() != 1 || !typed.at(0).isPrint())
        return false;
    QChar key = typed.at(0);
    if (m_charCase == ecUpperCase)
        key = key.toUpper();
    else if (m_charCase == ecLowerCase)
        key = key.toLower();
    if (m_rules.keyFilter && IsNumericKind(m_editType)) {
        int limit = limitOf(edit);
        const int before = limit;
        key = FilterKey(m_editType, edit->text(), edit->selectionStart(), edit->selectedText().size(), limit, key);
        // FilterKey may set a new limit, as in the minus case.
        if (limit != before)
            setLimit(edit, limit);
        if (key.isNull()) {
            // The refused key is accepted so no parent handles it.
            event->accept();
            return true;
        }
    }
    // The changed key goes out as a replacement; returning false lets the caller pass it on.
    if (key != typed.at(0))
        *replacement = QString(key);
    return false;
}

void PassKeyOn(QKeyEvent *event, const QString &replacement, const std::function<void(QKeyEvent *)> &base)
{
    if (replacement.isEmpty()) {
        base(event);
        return;
    }
    // Same key code and modifiers, only the text differs.
    QKeyEvent replaced(event->type(), event->key(), event->modifiers(), replacement, event->isAutoRepeat(),
                       ushort(event->count()));
    base(&replaced);
    // The caller sees whether the base widget took the replaced key.
    event->setAccepted(replaced.isAccepted());
}

// ---- TKXEdit ----

TKXEdit::TKXEdit(QWidget *parent)
    : QLineEdit(parent), TKXInputControl(this, {true, ImeRule::ByEditType, true})
{
}

void TKXEdit::focusInEvent(QFocusEvent *event)
{
    enterControl();
    QLineEdit::focusInEvent(event);
}

void TKXEdit::focusOutEvent(QFocusEvent *event)
{
    leaveControl(event->reason());
    QLineEdit::focusOutEvent(event);
}

void TKXEdit::keyPressEvent(QKeyEvent *event)
{
    QString replacement;
    if (refuseKey(event, &replacement))
        return;
    PassKeyOn(event, replacement, [this](QKeyEvent *e) { QLineEdit::keyPressEvent(e); });
}

// ---- TKXMEdit ----

TKXMEdit::TKXMEdit(QWidget *parent)
    : QLineEdit(parent), TKXInputControl(this, {false, ImeRule::Always, true})
{
}

void TKXMEdit::focusInEvent(QFocusEvent *event)
{
    enterControl();
    QLineEdit::focusInEvent(event);
}

void TKXMEdit::focusOutEvent(QFocusEvent *event)
{
    leaveControl(event->reason());
    QLineEdit::focusOutEvent(event);
}

void TKXMEdit::keyPressEvent(QKeyEvent *event)
{
    QString replacement;
    if (refuseKey(event, &replacement))
        return;
    PassKeyOn(event, replacement, [this](QKeyEvent *e) { QLineEdit::keyPressEvent(e); });
}

// ---- TKXListBox ----

TKXListBox::TKXListBox(QWidget *parent)
    : QListWidget(parent), TKXInputControl(this, {false, ImeRule::Unchanged, false})
{
    GiveRowsRoom(this);
}

void TKXListBox::focusInEvent(QFocusEvent *event)
{
    enterControl();
    QListWidget::focusInEvent(event);
}

void TKXListBox::focusOutEvent(QFocusEvent *event)
{
    leaveControl(event->reason());
    QListWidget::focusOutEvent(event);
}

// ---- TKXComboBox ----

TKXComboBox::TKXComboBox(QWidget *parent) : TKXComboBox(parent, {true, ImeRule::ByEditType, false})
{
    // NoInsert keeps typed text from adding list entries.
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
}

TKXComboBox::TKXComboBox(QWidget *parent, Rules rules) : QComboBox(parent), TKXInputControl(this, rules)
{
    // This constructor alone leaves the combo not editable.
    GiveRowsRoom(view());
}

void TKXComboBox::applyReadOnly(bool readOnly)
{
    // m_locked also stops the popup, the keys and the wheel.
    m_locked = readOnly;
    TKXInputControl::applyReadOnly(readOnly);
}

void TKXComboBox::showPopup()
{
    // A read-only combo never opens its list.
    if (!m_locked)
        QComboBox::showPopup();
}

void TKXComboBox::focusInEvent(QFocusEvent *event)
{
    enterControl();
    QComboBox::focusInEvent(event);
}

void TKXComboBox::focusOutEvent(QFocusEvent *event)
{
    leaveControl(event->reason());
    QComboBox::focusOutEvent(event);
}

void TKXComboBox::keyPressEvent(QKeyEvent *event)
{
    if (m_locked) {
        // Leaving the control still works; nothing else may change the choice.
        switch (event->key()) {
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
            QComboBox::keyPressEvent(event);
            return;
        default:
            event->accept();
            return;
        }
    }
    QString replacement;
    if (refuseKey(event, &replacement))
        return;
    PassKeyOn(event, replacement, [this](QKeyEvent *e) { QComboBox::keyPressEvent(e); });
}

void TKXComboBox::wheelEvent(QWheelEvent *event)
{
    // Ignoring the event passes it to the parent, so scrolling a form over the combo still works.
    if (m_locked)
        event->ignore();
    else
        QComboBox::wheelEvent(event);
}
