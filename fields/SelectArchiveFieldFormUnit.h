#pragma once
// "字段选择窗口": the column, title and input kind of one slot of the entry window.
#include "fields/FieldDefinitionLogic.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;
class TKXComboBox;
class TKXEdit;

class TSelectArchiveFieldForm : public QDialog {
    Q_OBJECT
public:
    // current: the slot's definition when the dialog opens (undefined for an empty slot).
    TSelectArchiveFieldForm(const QString &rootCode, int slot, const TFieldDefinition &current,
                            QWidget *parent = nullptr);

    TKXEdit *KXEdit1;          // title
    TKXComboBox *KXComboBox1;  // column
    TKXComboBox *KXComboBox2;  // input kind
    QCheckBox *CheckBox1;      // "是否排序字段"
    QCheckBox *CheckBox2;      // "是否重复提示"
    QLabel *Label_Hint;
    QPushButton *button_ok;
    QPushButton *button_close;

    void button_okClick();
    void KXComboBox1Change();

    // What OK wrote: Saved (with the new row) or Cleared; Refused when the dialog was closed.
    const TSlotResult &Result() const { return m_result; }

protected:
    TSelectArchiveFieldForm(const QString &rootCode, int slot, const TFieldDefinition &current, bool detail,
                            QWidget *parent);

private:
    void showDefinition(const TFieldDefinition &current);
    void applyKindRule(int poolIndex);

    TFieldSlotEditor m_editor;
    int m_slot;
    QString m_oldColumn;
    TSlotResult m_result;
};
