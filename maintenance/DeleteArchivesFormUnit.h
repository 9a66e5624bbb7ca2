#pragma once
// The category's name + "档案删除窗口": finds and shows the archives of one first-level category
// that a deletion would remove; "删除" hands over the condition they meet.
#include "fields/FieldDefinitionLogic.h"
#include "framework/KXAppPopFormUnit.h"

class QLabel;
class TFindFormDialog;

class TDeleteArchivesForm : public TKXAppPopForm {
    Q_OBJECT
public:
    explicit TDeleteArchivesForm(QWidget *owner = nullptr);

    QLabel *Label24;  // "查找条件：" + the condition
    TFindFormDialog *FindFormDialog;

    // After "删除": the WHERE condition on KX_ARCHIVE_MASTER_TABLE of the listed archives.
    QString DeleteCondition() const;
    // The search condition alone ("(…)", empty for the whole category).
    QString SearchCondition() const { return m_search; }

    void button_findClick() override;
    void button_OkClick() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    // The category, its columns, the search and the list.
    void chooseAndList();

    bool m_opened = false;
    QString m_topCode;
    TFieldDefinitions m_definitions;
    QString m_search;
};
