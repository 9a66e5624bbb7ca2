#pragma once
// "档案资料录入编辑窗口": the archive register. Archives are added and edited in
// TEditArchivesForm; here they are searched, sorted, moved between categories and deleted with
// everything that hangs on them, and the first-level category's fields are set.
#include "data/RecordMasterUnit.h"
#include "records/ArchiveListFormUnit.h"

#include <functional>

class QLineEdit;
class QPushButton;

class TArchiveForm : public TArchiveListForm {
    Q_OBJECT
public:
    explicit TArchiveForm(QWidget *owner = nullptr);

    QWidget *Panel4;           // the four buttons under the grid, kept centred
    QPushButton *SpeedButton1; // items
    QPushButton *SpeedButton2; // "档案借阅记录"
    QPushButton *SpeedButton3; // "档案电子文档"
    QPushButton *SpeedButton4; // "档案图片资料"
    QPushButton *SpeedButton5; // "操作日志": the current archive's entries of the operations log
    QLineEdit *Edit_FullText;  // words for full-text search
    // Takes the words of Edit_FullText to the full-text window; set by the main window.
    std::function<void(const QString &words)> FullTextRequested;
    // Shows the operations log of the archive with this key; set by the main window.
    std::function<void(const QString &archiveKey)> LogRequested;

    void button_addClick() override;
    void button_editClick() override;
    void button_deleteClick() override;
    // "批处理F8": move or delete every listed archive.
    void button_saveClick() override;
    // "移动F9": move the current archive.
    void button_cancelClick() override;
    // "设 置": the field definitions of the top category.
    void Button_OtherClick() override;
    void Edit_FullTextReturn();
    // The items, lendings, files and pictures of the current archive.
    void SpeedButton1Click();
    void SpeedButton2Click();
    void SpeedButton3Click();
    void SpeedButton5Click();
    void SpeedButton4Click();

    // Every open register reads its rows again: the intake filed rows into the register. A
    // register whose row is being edited stays as it is.
    static void RefreshOpenRegisters();

protected:
    void showEvent(QShowEvent *event) override;
    void SetUpQuery() override;
    QList<QToolButton *> FollowersOfAdd() const override;
    void OpenEditor(TEditArchivesForm::TStartMode mode) override;
    void PrintList() override;

private:
    // Lists the archive of a number typed whole and stands on it; false when no archive has it.
    bool showNumber(const QString &number);
    void batchMove();
    void batchDelete();
    // Lendings, files and pictures follow the currency right while the list is browsed.
    void followCurrency();
    // A window of the current archive, opened from button (disabled meanwhile); on an empty list
    // the message instead.
    void openDependant(QPushButton *button, const QString &emptyMessage, const std::function<void()> &open);
    TRecordMaster master() const;
};
