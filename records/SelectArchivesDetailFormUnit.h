#pragma once
// DetailName + "显示窗口": the items of the archive under the cursor of the opening window.
// Items are added and edited in TEditArchivesDetailForm and numbered within their archive;
// deleted one by one or all together with their files and pictures; their files and pictures
// open from here; the walk buttons move the opening window's list.
#include "data/RecordMasterUnit.h"
#include "fields/FieldDefinitionLogic.h"
#include "framework/KXAppPopFormUnit.h"
#include "records/RecordEditFormUnit.h"

class QLabel;

class TSelectArchivesDetailForm : public TKXAppPopForm {
    Q_OBJECT
public:
    explicit TSelectArchivesDetailForm(QWidget *owner = nullptr);

    // ---- what the opening window hands over (the rights through SetGivenRights) ----
    TRecordMaster Master; // the archive: ARCHIVE_RECORD_ID, ARCHIVE_ID, ARCHIVE_NAME
    QString TopCode;      // its first-level category
    QString NumberTitle = QStringLiteral("档案编号");
    QString NameTitle = QStringLiteral("档案名称");

    QLabel *Label240;              // the archive's number and name
    QPushButton *button_Picture;   // "图片资料"
    QPushButton *button_File;      // "电子文档"
    QPushButton *Button_AllDelete; // "批量删除"

    // The item number's and name's titles in the current definitions.
    QString ItemNumberTitle() const { return m_numberTitle; }
    QString ItemNameTitle() const { return m_nameTitle; }

    void button_addClick() override;
    void button_editClick() override;
    void button_deleteClick() override;
    // "导入Excel": items of the archive from a workbook.
    void button_findClick() override;
    // The archive with its items, through the category's report templates.
    void Button_PrintClick() override;
    // "设置": the item field definitions of the first-level category (administrator only).
    void button_OkClick() override;
    void button_PictureClick();
    void button_FileClick();
    void Button_AllDeleteClick();
    void DBGridDblClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    // Definitions, titles, the query's rules and the grid's columns of the category.
    void loadDefinitions();
    // The items of the archive now under the master's cursor.
    void loadItems();
    void openEditor(TRecordEditForm::TStartMode mode);
    // The files or pictures of the current item.
    void openAttachments(bool pictures);
    void followAddButton();

    bool m_autoNumber = false;
    TFieldDefinitions m_definitions;
    QString m_numberTitle;
    QString m_nameTitle;
    QString m_sort;
};
