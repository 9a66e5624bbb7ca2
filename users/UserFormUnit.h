#pragma once
// "用户管理": the administrator keeps the users on "用户列表" and grants each user rights per
// program on "用户权限", where every check box is written at once.
#include "framework/KXDFormUnit.h"
#include "users/UserAdminLogic.h"

class QCheckBox;
class QGroupBox;
class QPushButton;
class TFindSimpleFormDialog;
class TKXDBComboBox;
class TKXDBEdit;
class TKXDBLookupComboBox;
class TKXDBLookupListBox;
class TKXNDBGrid;
class TKXPageControl;

class TUserForm : public TKXDForm {
    Q_OBJECT
public:
    explicit TUserForm(QWidget *owner = nullptr);

    TKXPageControl *PageControl1;
    QWidget *TabSheet1; // "用户列表"
    QWidget *TabSheet2; // "用户权限"
    TKXNDBGrid *DBGrid1;
    TKXDBEdit *KXDBEdit1; // number
    TKXDBEdit *KXDBEdit2; // name
    TKXDBComboBox *KXDBComboBox1; // status
    TKXDBEdit *KXDBEdit3; // note
    TFindSimpleFormDialog *FindSimpleFormDialog;

    TKXQuery *QueryCompose;
    TKXQuery *QueryProgram;
    TKXDBLookupListBox *KXDBListBoxUser;
    TKXDBLookupComboBox *KXDBComboBoxCompose;
    TKXDBLookupListBox *KXDBListBoxProgram;
    QGroupBox *GroupBox1; // "权限"
    QCheckBox *CB[RightsSheet::kBoxCount]; // CB1 … CB5
    QPushButton *Button_All;
    QPushButton *Button_Invert;

    void button_addClick() override;
    void button_editClick() override;
    void button_deleteClick() override;
    void button_saveClick() override;
    void button_findClick() override;
    void button_printClick() override;

    void PageControl1Change(int page);
    void KXDBComboBoxComposeChange();
    void KXDBListBoxUserClick();
    void KXDBListBoxProgramClick();
    void CBClick(int box, bool on);
    void Button_AllClick();
    void Button_InvertClick();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    struct TTriple {
        QString user, group, program;
        bool operator==(const TTriple &other) const = default;
    };
    QWidget *buildListSheet();
    QWidget *buildRightsSheet();
    TTriple selected() const;
    void followSelection();
    void reloadBoxes();
    void clearBoxes();
    // Writes the boxes that differ from the shown ones in one transaction; a failure is reported
    // and the boxes show what is stored.
    void writeBoxes(const RightsSheet::TBoxes &boxes);
    void showBoxes(const RightsSheet::TBoxes &boxes);

    QString m_newPassword; // the initial password of the row being added
    TTriple m_held;
    bool m_userClicked = false;
    bool m_programClicked = false;
    bool m_canWrite = false;
    RightsSheet::TBoxes m_offered{};
    RightsSheet::TBoxes m_checked{};
};
