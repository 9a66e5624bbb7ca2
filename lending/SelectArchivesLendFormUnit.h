#pragma once
// "档案借阅录入编辑窗口": the lendings of the archive under the cursor of the opening window,
// drawn in the colours of their state (open-ended, overdue). Lendings are added and edited in
// TEditArchivesLendForm; the walk buttons move the opening window's list.
#include "data/RecordMasterUnit.h"
#include "framework/KXAppPopFormUnit.h"
#include "lending/EditArchivesLendFormUnit.h"

class QLabel;

class TSelectArchivesLendForm : public TKXAppPopForm {
    Q_OBJECT
public:
    explicit TSelectArchivesLendForm(QWidget *owner = nullptr);

    // ---- what the opening window hands over ----
    TRecordMaster Master; // the archive: ARCHIVE_RECORD_ID, ARCHIVE_ID, ARCHIVE_NAME
    QString TopCode;      // its first-level category: the report templates
    QString NumberTitle = QStringLiteral("档案编号");
    QString NameTitle = QStringLiteral("档案名称");

    QLabel *Label1; // the archive's number and name

    void button_addClick() override;
    void button_editClick() override;
    // The archive with its lendings, through the category's report templates.
    void Button_PrintClick() override;
    void DBGridDblClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void loadLendings();
    void openEditor(TEditArchivesLendForm::TStartMode mode);

    bool m_autoNumber = false;
};
