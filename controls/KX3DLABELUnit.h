#pragma once
// A label whose caption is drawn in layers (light and dark copies offset from it) so that it
// looks raised, sunk or shadowed. Colours are 0xRRGGBB.
#include <QWidget>

class TKX3DLabel : public QWidget {
    Q_OBJECT
public:
    enum TDrawType { dtNone, dtShadow, dtLightRaised, dtHeavyRaised, dtLightInsert, dtHeavyInsert };

    explicit TKX3DLabel(QWidget *parent = nullptr);

    QString caption() const { return m_caption; }
    void setCaption(const QString &caption);
    TDrawType drawType() const { return m_drawType; }
    void setDrawType(TDrawType value);
    int lightColor() const { return m_lightColor; }
    void setLightColor(int rgb);
    int darkColor() const { return m_darkColor; }
    void setDarkColor(int rgb);
    int shadowIndent() const { return m_shadowIndent; }
    // Values outside -50..50 are ignored.
    void setShadowIndent(int value);
    int color() const { return m_color; }
    void setColor(int rgb);
    bool transparent() const { return m_transparent; }
    void setTransparent(bool value);
    Qt::Alignment alignment() const { return m_alignment; }
    void setAlignment(Qt::Alignment value);
    bool autoSize() const { return m_autoSize; }
    void setAutoSize(bool value);
    bool showAccelChar() const { return m_showAccelChar; }
    void setShowAccelChar(bool value);
    bool wordWrap() const { return m_wordWrap; }
    void setWordWrap(bool value);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // The layers drawn for the current type: colour and offset, first to last.
    struct Layer {
        int color;
        int offset;
    };
    QList<Layer> layers() const;
    int textFlags() const;
    void adjustToText();

    QString m_caption;
    TDrawType m_drawType = dtLightRaised;
    int m_lightColor = 0xFFFFFF;
    int m_darkColor = 0x000000;
    int m_shadowIndent = 2;
    int m_color;
    bool m_transparent = false;
    Qt::Alignment m_alignment = Qt::AlignLeft;
    bool m_autoSize = true;
    bool m_showAccelChar = true;
    bool m_wordWrap = false;
};
