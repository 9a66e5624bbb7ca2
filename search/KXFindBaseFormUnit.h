#pragma once
// What both search forms share: the field chooser, the relation chooser, the value controls of
// each search type with their buttons, and turning the chosen line into a piece of SQL.
#include "search/SearchConditionLogic.h"

#include <QDialog>
#include <functional>

class QGridLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;
class TButtonRow;
class TKXComboBox;
class TKXComboEdit;
class TKXEdit;

// The owning window's answer to the value button of "DT" and "BF" fields. Value holds the text
// typed so far and receives the chosen value; a non-empty ID tells that a value was chosen
// ("0" from the pick lists; for "BF" a ready-made condition, see SearchCondition::BuildPiece).
using TPopupWindowEvent = std::function<void(QString &Value, QString &ID, const QString &FieldName)>;

// What the owning window sets on a search dialog.
struct TFindDialogProperties {
    TFindDialogProperties();
    TPopupWindowEvent PopupWindow;
    QString Caption;  // the form's caption is Caption + "查找窗口"
    int ColorOnFocus; // value controls while focused, 0xRRGGBB; the user's focus colour
    int Color;        // value controls otherwise; the user's edit colour
    QString ImeName;  // input method of the text controls; the user's
    // Field (among the offered ones) and relation chosen when the form is shown; -1 = none.
    int FieldIndex = -1;
    int ConnectionIndex = -1;
};

class TKXFindBaseForm : public QDialog {
    Q_OBJECT
public:
    explicit TKXFindBaseForm(QWidget *parent = nullptr);

    TKXComboBox *ComboBox1 = nullptr; // field
    TKXComboBox *ComboBox2 = nullptr; // relation
    TKXEdit *TextEdit = nullptr;      // "T" value
    TKXComboEdit *DateEdit = nullptr; // "D", "DT" and "BF" value, with its button
    TKXComboBox *ComboBox3 = nullptr; // "B" value
    QPushButton *SureButton = nullptr;
    QPushButton *CloseButton = nullptr;

    // The window's field list; only the entries with a title and a known search type are offered.
    // The field chooser is filled again at the next showing.
    void SetFields(const TFieldsDataArray &fields);
    // Before each showing: caption, colours, input method, refilled choosers, preselection.
    void Prepare(const TFindDialogProperties &properties, bool preselect);
    // The offered entry chosen in ComboBox1; null when none.
    const TFieldsData *CurrentField() const;

    void ComboBox1Change();
    void TextEditChange();
    void DateEditButtonClick();
    virtual void SureButtonClick() = 0;

protected:
    // The current line as a piece of SQL; a refusal is shown and the focus moved.
    bool BuildCurrentPiece(SearchCondition::TFindEntry *entry, SearchCondition::TFindPiece *piece);
    void FocusOn(SearchCondition::TFindFocus focus);
    // Empties the field chooser's choice and the value controls.
    void ClearChoosers();

    QVBoxLayout *m_layout = nullptr;  // the choosers' grid first; the forms add below it
    TButtonRow *m_buttons = nullptr; // SureButton and CloseButton at its end

private:
    QWidget *valueControl() const;
    QString shownValue() const;
    void offerLike(bool on);
    void showValueControl(QWidget *control);

    TFieldsDataArray m_fields;
    bool m_refill = true;
    TPopupWindowEvent m_popup;
    int m_color = 0;
    QString m_chooserId;
};
