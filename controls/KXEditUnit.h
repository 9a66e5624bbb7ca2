#pragma once
// The data-entry family every window types into. Each member is the toolkit's ordinary control
// plus three things the whole interface relies on: a background colour while focused, the
// input-method rule (text on, numbers and dates off) and a key filter by value kind.
#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <functional>

enum TEditTypes { etString, etInteger, etFloat, etDate, etTime, etPhone };
enum TGlyphKind { gkCustom, gkDefault, gkDropDown, gkEllipsis };
enum TEditCharCase { ecNormal, ecUpperCase, ecLowerCase };
// Asked when Enter is pressed in the control; setting Value true keeps the focus where it is.
using TSelectEvent = std::function<void(bool &Value)>;

inline constexpr int clAqua = 0x00FFFF;
inline constexpr int clWhite = 0xFFFFFF;

// Rows of lists, trees and drop-downs high enough for the Song font: at the style's own height
// its characters lose their tops and underscores vanish ("old_root" reads "old root").
void GiveRowsRoom(QAbstractItemView *view);
int RoomyRowHeight(const QFontMetrics &metrics);

// True for the kinds that take numbers or dates: no input method, filtered keys.
bool IsNumericKind(TEditTypes kind);

// Result of the key filter: the character to pass on (possibly replaced), or null when refused.
// maxLength is the control's limit (0 = none); the integer and float rules may raise it.
QChar FilterKey(TEditTypes kind, const QString &text, int selStart, int selLength, int &maxLength, QChar key);

// Behaviour shared by every member; each control forwards its focus and key events here.
class TKXInputControl {
public:
    // How the control treats the input method when it is entered.
    enum class ImeRule { ByEditType, Always, Unchanged };

    virtual ~TKXInputControl();

    QWidget *widget() const { return m_self; }

    // The control's own background (not the focus colour), 0xRRGGBB.
    int color() const;
    void setColor(int rgb);
    int colorOnFocus() const { return m_colorOnFocus; }
    void setColorOnFocus(int rgb);
    bool focusColorChange() const { return m_focusColorChange; }
    void setFocusColorChange(bool on);
    TEditTypes editType() const { return m_editType; }
    void setEditType(TEditTypes kind);
    TEditCharCase charCase() const { return m_charCase; }
    void setCharCase(TEditCharCase charCase) { m_charCase = charCase; }
    // The input-method name this control switches on (kept as a setting value).
    QString imeName() const { return m_imeName; }
    void setImeName(const QString &name);
    // Number and date kinds take no input method.
    bool takesNoInputMethod() const;

    // Read-only as the window or the data source set it; the control may be locked besides
    // (a combo-edit without direct input, a data-aware control while its data set is browsed).
    bool inputReadOnly() const { return m_readOnly; }
    void setInputReadOnly(bool on);

    // Only the members that raise OnSelect run it; the window's Enter handling asks here first.
    bool hasSelectEvent() const { return m_hasSelect; }
    TSelectEvent OnSelect;
    bool RunSelect();

protected:
    struct Rules {
        bool keyFilter = true;
        ImeRule ime = ImeRule::ByEditType;
        bool selectEvent = false;
    };
    TKXInputControl(QWidget *self, Rules rules);

    // The edit the user types into, when there is one.
    virtual QLineEdit *textEdit() const = 0;

    virtual bool textLocked() const { return false; }
    // Makes the control read-only or editable; the default acts on textEdit().
    virtual void applyReadOnly(bool readOnly);
    void updateReadOnly() { applyReadOnly(m_readOnly || textLocked()); }

    // Called first in focusInEvent / focusOutEvent.
    void enterControl();
    void leaveControl(Qt::FocusReason reason);
    // Called first in keyPressEvent. Returns true when the key was refused (event consumed);
    // otherwise replacement may hold a different character to pass on instead of the typed one.
    bool refuseKey(QKeyEvent *event, QString *replacement);

private:
    void showBackground(int rgb);
    // Gives the control's own colour back.
    void dropFocusColour();
    void applyInputMethodAttribute();
    void checkDateOnLeave();

    QWidget *m_self;
    Rules m_rules;
    int m_colorOnFocus = clAqua;
    bool m_focusColorChange = true;
    TEditTypes m_editType = etString;
    TEditCharCase m_charCase = ecNormal;
    QString m_imeName;
    bool m_hasSelect = false;
    bool m_readOnly = false;
    bool m_focusColoured = false;
    int m_savedColor = clWhite;
};

// Passes a key on to the toolkit's own handling (base), with the typed character replaced when
// the filter asked for it.
void PassKeyOn(QKeyEvent *event, const QString &replacement, const std::function<void(QKeyEvent *)> &base);

class TKXEdit : public QLineEdit, public TKXInputControl {
    Q_OBJECT
public:
    explicit TKXEdit(QWidget *parent = nullptr);

protected:
    QLineEdit *textEdit() const override { return const_cast<TKXEdit *>(this); }
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};

// Masked edit: the focus colour is always applied and the input method is always switched on.
class TKXMEdit : public QLineEdit, public TKXInputControl {
    Q_OBJECT
public:
    explicit TKXMEdit(QWidget *parent = nullptr);

protected:
    QLineEdit *textEdit() const override { return const_cast<TKXMEdit *>(this); }
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};

class TKXListBox : public QListWidget, public TKXInputControl {
    Q_OBJECT
public:
    explicit TKXListBox(QWidget *parent = nullptr);

protected:
    QLineEdit *textEdit() const override { return nullptr; }
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
};

// An editable combo box by default. Read-only means the choice cannot change either: no popup,
// no keys or wheel that step through the items.
class TKXComboBox : public QComboBox, public TKXInputControl {
    Q_OBJECT
public:
    explicit TKXComboBox(QWidget *parent = nullptr);

    void showPopup() override;

protected:
    TKXComboBox(QWidget *parent, Rules rules);
    QLineEdit *textEdit() const override { return lineEdit(); }
    void applyReadOnly(bool readOnly) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    bool m_locked = false;
};
