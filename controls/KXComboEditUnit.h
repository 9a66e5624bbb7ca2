#pragma once
// Edits with a push button inside their right edge: pick a date, pick from a list, choose a file.
#include "controls/KXEditUnit.h"

#include <QKeySequence>
#include <QPixmap>
#include <QToolButton>

// The inner button: flat, with a one-pixel separating line along its left edge.
class TEditButton : public QToolButton {
    Q_OBJECT
public:
    explicit TEditButton(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The three-dot picture of gkEllipsis for a button of the given width.
QImage EllipsisGlyph(int buttonWidth);

class TKXCustomComboEdit : public QLineEdit, public TKXInputControl {
    Q_OBJECT
public:
    explicit TKXCustomComboEdit(QWidget *parent = nullptr);

    int buttonWidth() const { return m_buttonWidth; }
    void setButtonWidth(int width);
    TGlyphKind glyphKind() const { return m_glyphKind; }
    void setGlyphKind(TGlyphKind kind);
    QPixmap glyph() const { return m_glyph; }
    // Setting a picture makes the kind gkCustom.
    void setGlyph(const QPixmap &glyph);
    int numGlyphs() const { return m_numGlyphs; }
    void setNumGlyphs(int count);
    QString buttonCaption() const { return m_button->text(); }
    void setButtonCaption(const QString &caption) { m_button->setText(caption); }
    QString buttonHint() const { return m_buttonHint; }
    void setButtonHint(const QString &hint);
    bool buttonEnabled() const { return m_buttonEnabled; }
    void setButtonEnabled(bool on);
    bool buttonVisible() const { return m_buttonVisible; }
    void setButtonVisible(bool on);
    QKeySequence clickKey() const { return m_clickKey; }
    void setClickKey(const QKeySequence &key) { m_clickKey = key; }
    // When false the text can only be set by the program (typically from the button's handler).
    bool directInput() const { return m_directInput; }
    void setDirectInput(bool on);

    TEditButton *button() const { return m_button; }
    // The width the button really takes: 0 when it is hidden.
    int shownButtonWidth() const;

signals:
    void OnButtonClick();

protected:
    QLineEdit *textEdit() const override { return const_cast<TKXCustomComboEdit *>(this); }
    bool textLocked() const override { return !m_directInput; }
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void layoutButton();
    void updateGlyph();

    QWidget *m_container;
    TEditButton *m_button;
    int m_buttonWidth = 21;
    TGlyphKind m_glyphKind = gkCustom;
    QPixmap m_glyph;
    int m_numGlyphs = 1;
    QString m_buttonHint;
    bool m_buttonEnabled = true;
    bool m_buttonVisible = true;
    QKeySequence m_clickKey{Qt::ALT | Qt::Key_Down};
    bool m_directInput = true;
};

// The member windows place; the base class already carries every button property.
class TKXComboEdit : public TKXCustomComboEdit {
    Q_OBJECT
public:
    explicit TKXComboEdit(QWidget *parent = nullptr) : TKXCustomComboEdit(parent) {}
};
