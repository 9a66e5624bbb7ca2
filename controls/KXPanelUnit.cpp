/*
 * Paints a panel as a flat background, then a face inset from the right and bottom by the shadow
 * width, with a shadow of the same size behind it offset down and right. An optional two-tone
 * border and a centred caption with an optional one-pixel emboss go on the face. Each setter
 * stores its value and schedules a repaint; colours stay plain 0xRRGGBB ints until paintEvent
 * turns them into QColor. The shadow width also sets the right and bottom contents margins, so
 * laid-out children stay on the face.
 */
#include "controls/KXPanelUnit.h"

#include <QPainter>
#include <algorithm>

namespace {
// Drops the alpha byte, so palette colours are stored in the same 0xRRGGBB form the setters take.
int rgbOf(const QColor &c) { return int(c.rgb() & 0xFFFFFF); }
}

TKXPanel::TKXPanel(QWidget *parent)
    : QWidget(parent), m_color(rgbOf(palette().color(QPalette::Window))),
      m_faceColor(rgbOf(palette().color(QPalette::Button)))
{
    resize(sizeHint());
    setContentsMargins(0, 0, m_shadowWidth, m_shadowWidth);
}

void TKXPanel::setAndUpdate(int &member, int rgb)
{
    member = rgb;
    update();
}

void TKXPanel::setCaption(const QString &caption)
{
    m_caption = caption;
    update();
}

void TKXPanel::setBorderLine(TBorderLine value)
{
    m_borderLine = value;
    update();
}

void TKXPanel::setTextStyle(TTextStyle value)
{
    m_textStyle = value;
    update();
}

void TKXPanel::setColor(int rgb) { setAndUpdate(m_color, rgb); }
void TKXPanel::setColorHigh(int rgb) { setAndUpdate(m_colorHigh, rgb); }
void TKXPanel::setColorLow(int rgb) { setAndUpdate(m_colorLow, rgb); }
void TKXPanel::setFaceColor(int rgb) { setAndUpdate(m_faceColor, rgb); }
void TKXPanel::setShadowColor(int rgb) { setAndUpdate(m_shadowColor, rgb); }

void TKXPanel::setShadowWidth(int value)
{
    // Example: 15 is stored as 10 and -3 as 0; the margins follow the stored value, not the
    // requested one.
    m_shadowWidth = std::clamp(value, 0, 10);
    setContentsMargins(0, 0, m_shadowWidth, m_shadowWidth);
    update();
}

QRect TKXPanel::faceRect() const { return QRect(0, 0, width() - m_shadowWidth, height() - m_shadowWidth); }

void TKXPanel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), QColor::fromRgb(m_color));
    // The face sits up and left of its shadow by the shadow width.
    const QRect face = faceRect();
    p.fillRect(face.translated(m_shadowWidth, m_shadowWidth), QColor::fromRgb(m_shadowColor));
    p.fillRect(face, QColor::fromRgb(m_faceColor));

    if (m_borderLine != blNone) {
        const bool raised = m_borderLine == blRaised;
        // Raised draws the top and left edges in the high colour and the bottom and right in the
        // low one; lowered swaps the two colours.
        p.setPen(QColor::fromRgb(raised ? m_colorHigh : m_colorLow));
        p.drawLine(face.topLeft(), face.topRight());
        p.drawLine(face.topLeft(), face.bottomLeft());
        p.setPen(QColor::fromRgb(raised ? m_colorLow : m_colorHigh));
        p.drawLine(face.bottomLeft(), face.bottomRight());
        p.drawLine(face.topRight(), face.bottomRight());
    }

    if (m_caption.isEmpty())
        return;
    const int flags = Qt::AlignCenter | Qt::TextSingleLine;
    if (m_textStyle != txNone) {
        // Raised puts the highlight copy one pixel up and left of the caption, lowered one pixel
        // down and right; the text in the window-text colour then goes on top of it.
        const int d = m_textStyle == txRaised ? -1 : 1;
        p.setPen(QColor::fromRgb(m_colorHigh));
        p.drawText(face.translated(d, d), flags, m_caption);
    }
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(face, flags, m_caption);
}
