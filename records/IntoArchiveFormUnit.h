#pragma once
// "EXCEL资料导入管理窗口": the filing intake. Archives imported from workbooks wait here by
// category; they are corrected in TEditIntoArchivesForm, moved or deleted, and verified ("审核")
// into the archive register, one at a time or all listed rows at once.
#include "records/ArchiveListFormUnit.h"
#include "records/IntoArchiveLogic.h"

class QLabel;

class TIntoArchiveForm : public TArchiveListForm {
    Q_OBJECT
public:
    explicit TIntoArchiveForm(QWidget *owner = nullptr);

    QLabel *Label_Note; // "审核后的临时档案数据库中档案将移动到正式的档案数据库中"
    // The register, opened on no row, which verified rows are appended to.
    TKXQuery *QyInto;

    // "导入F5": rows of a workbook into the intake.
    void button_addClick() override;
    void button_editClick() override;
    // "审核": the current row into the register.
    void button_checkClick() override;
    // "批处理": verify or delete every listed row.
    void Button_OtherClick() override;

protected:
    void SetUpQuery() override;
    QString TopLevelSql() const override;
    QList<QToolButton *> FollowersOfAdd() const override;
    void OpenEditor(TEditArchivesForm::TStartMode mode) override;
    void PrintList() override;

private:
    void batchVerify();
    void batchDelete();
    // After a verify, single or batch: the open registers show what came in, and the rows given
    // another number are listed in the message window.
    void reportVerified(bool moved, const QList<IntoArchive::TRenumbered> &renumbered);
    void reportVerified(const IntoArchive::TVerifyResult &result);
};
