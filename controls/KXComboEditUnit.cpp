/*
 * Provides line edits with a flat button inside their right edge. The button lives in a container
 * widget that layoutButton places over the edit's frame, reserving text margin for it. Any change
 * to the button's width, visibility or enabled state, or to the edit's size or focus, reruns the
 * layout. updateGlyph picks the button's picture from the glyph kind, and the click key or a click
 * emits OnButtonClick.
 */
#include "controls/KXComboEditUnit.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QStyle>

TEditButton::TEditButton(QWidget *parent) : QToolButton(parent)
{
    setAutoRaise(true);
    // Clicking the button leaves the keyboard focus in the edit.
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::ArrowCursor);
}

void TEditButton::paintEvent(QPaintEvent *event)
{
    QToolButton::paintEvent(event);
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Mid));
    // Drawn after the normal painting so the separator stays visible on top of it.
    painter.drawLine(0, 0, 0, height() - 1);
}

QImage EllipsisGlyph(int buttonWidth)
{
    // Worked case for the default width 21: the picture is 15 pixels wide and gap clamps
    // (15-6)/2=4 to 3. first is (15-6-6)/2=1, so the 2×2 dots cover x 1–2, 6–7 and 11–12 on rows
    // 1–2.
    const int width = std::max(1, buttonWidth - 6);
    QImage image(width, 4, QImage::Format_Mono);
    image.setColor(0, qRgba(0, 0, 0, 0));
    image.setColor(1, qRgb(0, 0, 0));
    image.fill(0);
    const int gap = std::clamp((width - 6) / 2, 1, 3);
    const int first = (width - 6 - 2 * gap) / 2;
    for (int dot = 0; dot < 3; ++dot) {
        const int x0 = first + dot * (2 + gap);
        for (int x = x0; x < x0 + 2; ++x)
            for (int y = 1; y < 3; ++y)
                if (x >= 0 && x < width)
                    image.setPixel(x, y, 1);
    }
    return image;
}

TKXCustomComboEdit::TKXCustomComboEdit(QWidget *parent)
    : QLineEdit(parent), TKXInputControl(this, {true, ImeRule::ByEditType, true}),
      m_container(new QWidget(this)), m_button(new TEditButton(m_container))
{
    auto *layout = new QHBoxLayout(m_container);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_button);
    m_container->setCursor(Qt::ArrowCursor);
    connect(m_button, &QToolButton::clicked, this, &TKXCustomComboEdit::OnButtonClick);
    layoutButton();
}

void TKXCustomComboEdit::setButtonWidth(int width)
{
    m_buttonWidth = width;
    updateGlyph();
    layoutButton();
}

void TKXCustomComboEdit::setGlyphKind(TGlyphKind kind)
{
    m_glyphKind = kind;
    if (kind == gkDropDown)
        m_buttonWidth = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    else if (kind == gkDefault && !m_glyph.isNull())
        m_buttonWidth = std::max(m_glyph.width() / std::max(1, m_numGlyphs) + 6, m_buttonWidth);
    updateGlyph();
    layoutButton();
}

void TKXCustomComboEdit::setGlyph(const QPixmap &glyph)
{
    m_glyph = glyph;
    m_glyphKind = gkCustom;
    updateGlyph();
}

void TKXCustomComboEdit::setNumGlyphs(int count)
{
    // At least 1, so updateGlyph never divides by zero.
    m_numGlyphs = std::max(1, count);
    updateGlyph();
}

void TKXCustomComboEdit::setButtonHint(const QString &hint)
{
    m_buttonHint = hint;
    m_button->setToolTip(hint);
}

void TKXCustomComboEdit::setButtonEnabled(bool on)
{
    m_buttonEnabled = on;
    m_button->setEnabled(on);
    layoutButton();
}

void TKXCustomComboEdit::setButtonVisible(bool on)
{
    m_buttonVisible = on;
    layoutButton();
}

void TKXCustomComboEdit::setDirectInput(bool on)
{
    m_directInput = on;
    updateReadOnly();
}


int TKXCustomComboEdit::shownButtonWidth() const
{
    // A disabled button is hidden too, so a read-only field shows no dead button.
    if (!m_buttonVisible || !m_buttonEnabled || m_buttonWidth <= 1)
        return 0;
    return m_buttonWidth;
}

void TKXCustomComboEdit::updateGlyph()
{
    m_button->setArrowType(m_glyphKind == gkDropDown ? Qt::DownArrow : Qt::NoArrow);
    QPixmap picture;
    if (m_glyphKind == gkCustom && !m_glyph.isNull())
        picture = m_glyph.copy(0, 0, m_glyph.width() / m_numGlyphs, m_glyph.height());
    else if (m_glyphKind == gkEllipsis)
        picture = QPixmap::fromImage(EllipsisGlyph(m_buttonWidth));
    m_button->setIcon(QIcon(picture));
    m_button->setIconSize(picture.size());
    // Without a picture the button shows its caption text.
    m_button->setToolButtonStyle(picture.isNull() ? Qt::ToolButtonTextOnly : Qt::ToolButtonIconOnly);
}

void TKXCustomComboEdit::layoutButton()
{
    const int width = shownButtonWidth();
    m_container->setVisible(width > 0);
    const int frame = hasFrame() ? style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this) : 0;
    // Example: an edit 100 wide with a one-pixel frame and a 21-pixel button puts the container at
    // x 78, y 1, with size 21 by the height less 2.
    m_container->setGeometry(this->width() - frame - width, frame, width, height() - 2 * frame);
    // The text margin of the button width plus 2 keeps typed text from running under the button.
    setTextMargins(0, 0, width > 0 ? width + 2 : 0, 0);
    if (m_buttonHint.isEmpty())
        m_button->setToolTip(toolTip());
}

void TKXCustomComboEdit::resizeEvent(QResizeEvent *event)
{
    QLineEdit::resizeEvent(event);
    layoutButton();
}

void TKXCustomComboEdit::focusInEvent(QFocusEvent *event)
{
    layoutButton();
    enterControl();
    QLineEdit::focusInEvent(event);
}

void TKXCustomComboEdit::focusOutEvent(QFocusEvent *event)
{
    leaveControl(event->reason());
    QLineEdit::focusOutEvent(event);
}

void TKXCustomComboEdit::keyPressEvent(QKeyEvent *event)
{
    // The click key is taken even when the button is hidden, and then does nothing.
    if (!m_clickKey.isEmpty() && QKeySequence(event->keyCombination()) == m_clickKey) {
        if (shownButtonWidth() > 0)
            m_button->click();
        event->accept();
        return;
    }
    QString replacement;
    // A true result from refuseKey ends the key here.
    if (refuseKey(event, &replacement))
        return;
    // Enter and Esc go on to the dialog (default and cancel button); the edit inserts nothing.
    PassKeyOn(event, replacement, [this](QKeyEvent *e) { QLineEdit::keyPressEvent(e); });
}
