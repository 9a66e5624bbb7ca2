#pragma once
// The search form with a list of lines, each joined to the ones before it by 并且 or 或者.
#include "search/KXFindBaseFormUnit.h"

class QGroupBox;
class QRadioButton;
class TKXListBox;

class TKXFindForm : public TKXFindBaseForm {
    Q_OBJECT
public:
    explicit TKXFindForm(QWidget *parent = nullptr);

    QGroupBox *LogicGroup = nullptr; // "查找逻辑"
    QRadioButton *AndButton = nullptr;
    QRadioButton *OrButton = nullptr;
    TKXListBox *ListBox1 = nullptr;  // the readable lines
    QPushButton *DownButton = nullptr;
    QPushButton *ClearButton = nullptr;
    QPushButton *AllDataButton = nullptr;

    // A new field list drops every line.
    void SetFieldList(const TFieldsDataArray &fields);
    // Choosers, value controls and lines emptied.
    void Clear();
    const SearchCondition::TConditionList &Lines() const { return m_list; }
    bool IsAllData() const { return m_allData; }

    void DownButtonClick();
    void ClearButtonClick();
    void SureButtonClick() override;
    void AllDataButtonClick();

private:
    void showLines();

    SearchCondition::TConditionList m_list;
    bool m_allData = false;
};
