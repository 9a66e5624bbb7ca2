#pragma once
// "档案借阅录入编辑窗口": one lending of an archive on the lending list's query: its number
// (generated when the numbering scheme says so), the lending date, the borrower from the
// borrowers' list, the due date, the return date and a note.
#include "framework/KXBasePopEditShowFormUnit.h"

class QLabel;
class TKXDBComboEdit;
class TKXDBEdit;

class TEditArchivesLendForm : public TKXBasePopEditShowForm {
    Q_OBJECT
public:
    enum class TStartMode { Browse, Add, Edit };

    explicit TEditArchivesLendForm(QWidget *owner = nullptr);

    // ---- what the list hands over ----
    QString ArchiveKey;
    bool AutoNumber = false;
    TStartMode StartMode = TStartMode::Browse;

    QLabel *Label1;                 // "借阅编号"
    TKXDBEdit *KXDBEdit1;           // LEND_ID
    TKXDBComboEdit *KXDBComboEdit2; // LEND_DATE
    TKXDBComboEdit *KXDBComboEdit1; // LEND_NAME
    TKXDBComboEdit *KXDBComboEdit4; // RETURN_LIMIT_DATE
    TKXDBComboEdit *KXDBComboEdit3; // RETURN_DATE
    TKXDBEdit *KXDBEdit2;           // NOTE

    void Button_addClick() override;
    void button_editClick() override;
    void button_saveClick() override;
    // The date buttons: the calendar on the field's date (today when empty), then the focus to
    // next. Only while the lending is added or edited.
    void DateButtonClick(TKXDBComboEdit *edit, QWidget *next);
    // The borrower's button: the borrowers' list, then the focus to the due date.
    void KXDBComboEdit1ButtonClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool editing() const;
};
