#pragma once
// A panel drawn as a raised face with a drop shadow and an embossed caption; the list windows
// put their buttons and condition line on it. Colours are 0xRRGGBB.
#include <QWidget>

class TKXPanel : public QWidget {
    Q_OBJECT
public:
    enum TBorderLine { blNone, blRaised, blLowered };
    enum TTextStyle { txNone, txLowered, txRaised };

    explicit TKXPanel(QWidget *parent = nullptr);

    QString caption() const { return m_caption; }
    void setCaption(const QString &caption);
    TBorderLine borderLine() const { return m_borderLine; }
    void setBorderLine(TBorderLine value);
    TTextStyle textStyle() const { return m_textStyle; }
    void setTextStyle(TTextStyle value);
    int color() const { return m_color; }
    void setColor(int rgb);
    int colorHigh() const { return m_colorHigh; }
    void setColorHigh(int rgb);
    int colorLow() const { return m_colorLow; }
    void setColorLow(int rgb);
    int faceColor() const { return m_faceColor; }
    void setFaceColor(int rgb);
    int shadowColor() const { return m_shadowColor; }
    void setShadowColor(int rgb);
    int shadowWidth() const { return m_shadowWidth; }
    // Kept within 0..10.
    void setShadowWidth(int value);

    // The raised face; the caption and the child controls stay inside it.
    QRect faceRect() const;
    QSize sizeHint() const override { return {185, 41}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void setAndUpdate(int &member, int rgb);

    QString m_caption;
    TBorderLine m_borderLine = blRaised;
    TTextStyle m_textStyle = txRaised;
    int m_color;
    int m_colorHigh = 0xE8E8E0;
    int m_colorLow = 0xA28D68;
    int m_faceColor;
    int m_shadowColor = 0x808080;
    int m_shadowWidth = 2;
};
