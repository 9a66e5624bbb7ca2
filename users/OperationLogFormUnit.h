#pragma once
// "操作日志查询窗口": the entries of the operations log, newest first, filtered by user, dates,
// kind of action and archive number; the changes of the current entry below the list. Only the
// administrator prints and exports it.
#include "framework/KXDFormUnit.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class TOperationLogForm : public TKXDForm {
    Q_OBJECT
public:
    explicit TOperationLogForm(QWidget *owner = nullptr);

    QLineEdit *Edit_User;
    QLineEdit *Edit_From;
    QLineEdit *Edit_To;
    QComboBox *Combo_Action;
    QLineEdit *Edit_ArchiveId;
    QPushButton *Button_Query;
    QLabel *Label_Filter;
    TKXNDBGrid *DBGrid1;
    QPlainTextEdit *Memo_Changes;

    // The entries of one archive (the register's row): set before the window is shown.
    QString ArchiveRecordId;

    void Button_QueryClick();
    void button_findClick() override;
    void button_printClick() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void showChanges();
    bool m_opened = false;
};
