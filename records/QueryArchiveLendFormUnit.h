#pragma once
// "档案借阅记录查询管理窗口": the lendings of a category branch with each archive's number and
// name, found by status and search conditions; opened by the main window, also on the overdue
// list at start-up. It changes no lending.
#include "data/RecordMasterUnit.h"
#include "records/CategoryQueryFormUnit.h"

class QPushButton;

class TQueryArchiveLendForm : public TCategoryQueryForm {
    Q_OBJECT
public:
    explicit TQueryArchiveLendForm(QWidget *owner = nullptr);

    // Set by the main window before the first showing: the condition the list opens with, over
    // every category (the overdue reminder counts them all).
    QString Preset;

    QString NumberTitle() const { return m_numberTitle; }
    QString NameTitle() const { return m_nameTitle; }

    QPushButton *SpeedButton1; // "档案资料"
    QPushButton *SpeedButton2; // DetailName

    void button_findClick() override;
    void button_printClick() override;
    void SpeedButton1Click();
    void SpeedButton2Click();

protected:
    void LoadTopCategory() override;
    bool InitialSearch(QString *condition, QString *label) override;
    QString ListSql(const QString &search, const QString &category) const override;
    bool OpensOnEveryCategory() const override { return !Preset.isEmpty(); }

private:
    // The lending's archive: key, number and name of the current row.
    TRecordMaster master() const;
    // "排序选择窗口"; closed, the sort stays as it was.
    QString askSort();

    QString m_numberTitle;
    QString m_nameTitle;
};
