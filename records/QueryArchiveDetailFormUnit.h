#pragma once
// DetailName + "查询窗口": the items of a category branch, found by their own fields or by the
// fields of their archives; the item's archive, files and pictures open from here. It changes
// no item.
#include "data/RecordMasterUnit.h"
#include "fields/FieldDefinitionLogic.h"
#include "records/CategoryQueryFormUnit.h"

class QPushButton;

class TQueryArchiveDetailForm : public TCategoryQueryForm {
    Q_OBJECT
public:
    explicit TQueryArchiveDetailForm(QWidget *owner = nullptr);

    QPushButton *SpeedButton1; // "档案资料"
    QPushButton *SpeedButton2; // "电子文档资料"
    QPushButton *SpeedButton3; // "图片资料"

    // 1: by item fields, 2: by archive fields, 0: not chosen yet.
    int SearchMode() const { return m_mode; }

    void button_findClick() override;
    void button_printClick() override;
    void SpeedButton1Click();
    void SpeedButton2Click();
    void SpeedButton3Click();

protected:
    void showEvent(QShowEvent *event) override;
    void LoadTopCategory() override;
    bool InitialSearch(QString *condition, QString *label) override;
    QString ListSql(const QString &search, const QString &category) const override;
    QString SortWhenNone() override;

private:
    // "操作选择": 1 by items, 2 by archives (also when closed); the dialog gets that field list.
    void chooseMode();
    // Search by archives: the top category's archive field list goes to the dialog when it is new
    // there.
    void useArchiveFields();
    TRecordMaster master() const;
    bool refuseEmpty(const QString &message) const;
    void openAttachments(QPushButton *button, bool pictures);

    int m_mode = 0;
    TFieldDefinitions m_items;
    TFieldDefinitions m_archives;
    QString m_archivesFor; // the top category the archive field list was built for
    QString m_numberTitle;
    QString m_nameTitle;
};
