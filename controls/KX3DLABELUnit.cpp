/*
 * Draws a caption several times with small offsets in light, dark and text colours to get a
 * raised, sunk or shadowed look. Every setter stores its value and repaints. Those that change the
 * text's extent also call adjustToText, which resizes the widget to sizeHint while autoSize is on.
 * layers lists the copies in drawing order, so the text colour, coming last, lands on top.
 */
#include "controls/KX3DLABELUnit.h"

#include <QEvent>
#include <QPainter>

// The background colour starts as the palette's window colour with the alpha dropped.
TKX3DLabel::TKX3DLabel(QWidget *parent) : QWidget(parent), m_color(int(palette().color(QPalette::Window).rgb() & 0xFFFFFF))
{
    resize(66, 18);
}

void TKX3DLabel::setCaption(const QString &caption)
{
    m_caption = caption;
    adjustToText();
    update();
}

void TKX3DLabel::setDrawType(TDrawType value)
{
    m_drawType = value;
    update();
}

void TKX3DLabel::setLightColor(int rgb)
{
    m_lightColor = rgb;
    update();
}

void TKX3DLabel::setDarkColor(int rgb)
{
    m_darkColor = rgb;
    update();
}

void TKX3DLabel::setShadowIndent(int value)
{
    if (value < -50 || value > 50)
        return;
    m_shadowIndent = value;
    adjustToText();
    update();
}

void TKX3DLabel::setColor(int rgb)
{
    m_color = rgb;
    update();
}

void TKX3DLabel::setTransparent(bool value)
{
    m_transparent = value;
    update();
}

void TKX3DLabel::setAlignment(Qt::Alignment value)
{
    m_alignment = value;
    update();
}

void TKX3DLabel::setAutoSize(bool value)
{
    m_autoSize = value;
    adjustToText();
}

void TKX3DLabel::setShowAccelChar(bool value)
{
    m_showAccelChar = value;
    adjustToText();
    update();
}

void TKX3DLabel::setWordWrap(bool value)
{
    m_wordWrap = value;
    adjustToText();
    update();
}

QList<TKX3DLabel::Layer> TKX3DLabel::layers() const
{
    const int text = int(palette().color(QPalette::WindowText).rgb() & 0xFFFFFF);
    switch (m_drawType) {
    case dtNone:
        return {{text, 0}};
    case dtShadow:
        return {{m_darkColor, m_shadowIndent}, {text, 0}};
    case dtLightRaised:
        return {{m_lightColor, -1}, {text, 0}};
    case dtHeavyRaised:
        return {{m_lightColor, -1}, {m_darkColor, 1}, {text, 0}};
    case dtLightInsert:
        return {{m_lightColor, 1}, {text, 0}};
    case dtHeavyInsert:
        return {{m_lightColor, 1}, {m_darkColor, -1}, {text, 0}};
    }
    return {{text, 0}};
}

int TKX3DLabel::textFlags() const
{
    return int(m_alignment) | Qt::TextExpandTabs | (m_wordWrap ? Qt::TextWordWrap : 0)
           | (m_showAccelChar ? Qt::TextShowMnemonic : 0);
}

QSize TKX3DLabel::sizeHint() const
{
    const int maxWidth = m_wordWrap ? width() : QWIDGETSIZE_MAX;
    const QRect text = fontMetrics().boundingRect(QRect(0, 0, maxWidth, QWIDGETSIZE_MAX), textFlags(), m_caption);
    // Room for the offset copies: the shadow indent's size, else one pixel. Example: a 40×14
    // caption with a shadow indent of 2 asks for 42×16.
    const int extra = m_drawType == dtShadow ? std::abs(m_shadowIndent) : 1;
    return {text.width() + extra, text.height() + extra};
}

void TKX3DLabel::adjustToText()
{
    if (m_autoSize)
        resize(m_wordWrap ? QSize(width(), sizeHint().height()) : sizeHint());
}

void TKX3DLabel::changeEvent(QEvent *event)
{
    // A new font changes the text's size.
    if (event->type() == QEvent::FontChange)
        adjustToText();
    QWidget::changeEvent(event);
}

void TKX3DLabel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (!m_transparent)
        p.fillRect(rect(), QColor::fromRgb(m_color));
    // A disabled label draws one plain copy in the disabled text colour, without layers.
    if (!isEnabled()) {
        p.setPen(palette().color(QPalette::Disabled, QPalette::Text));
        p.drawText(rect(), textFlags(), m_caption);
        return;
    }
    for (const Layer &layer : layers()) {
        p.setPen(QColor::fromRgb(layer.color));
        // Each copy is moved by its offset both across and down. For dtHeavyRaised the light copy
        // sits one pixel up and left and the dark one one pixel down and right.
        p.drawText(rect().translated(layer.offset, layer.offset), textFlags(), m_caption);
    }
}
