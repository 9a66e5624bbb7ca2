#pragma once
// What the two query windows share with the register's layout: the category tree on the left,
// the condition label and the result grid on the right, the first-level category asked at the
// opening, the first search, the list of the selected branch, the node change. The windows say
// which columns a top category has, how the list reads and how it is sorted.
#include "framework/KXDFormUnit.h"

class QHBoxLayout;
class QTreeWidgetItem;
class QVBoxLayout;
class TFindFormDialog;
class TKX3DLabel;
class TKXTreeView;

// The register's layout inside panel: the category tree on the left; on the right the condition
// label over the grid of query, in Right.
struct TCategoryPanes {
    TKXTreeView *Tree;
    QVBoxLayout *Right;
    TKX3DLabel *Label;
    TKXNDBGrid *Grid;
};
TCategoryPanes BuildCategoryPanes(QWidget *panel, TKXQuery *query);
// The search dialog of a list window, in the user's colours and input method.
TFindFormDialog *NewFindDialog(QWidget *owner);
// The first-level categories from topLevelSql, the first one selected, then the one chosen in
// the first-level picker; without pick, none is selected and nothing asked.
void LoadTopCategories(TKXTreeView *tree, const QString &topLevelSql, QWidget *owner, bool pick = true);

class TCategoryQueryForm : public TKXDForm {
    Q_OBJECT
public:
    TKXTreeView *KXTreeView;
    TKX3DLabel *KX3DLabel1; // "查找条件：" + the condition
    TKXNDBGrid *DBGrid1;
    TFindFormDialog *FindFormDialog;

    // ---- what the window works on (read by tests) ----
    bool Opened() const { return m_opened; }
    QString TopCode() const { return m_topCode; }
    QString SearchCondition() const { return m_search; }
    QString SortClause() const { return m_sort; }
    QString ConditionLabel() const;

    void KXTreeViewChange(QTreeWidgetItem *node);

protected:
    // nothing: the condition no row meets.
    TCategoryQueryForm(QWidget *owner, const QString &nothing);
    void showEvent(QShowEvent *event) override;

    // Columns, search fields and titles of a first-level category.
    virtual void LoadTopCategory() = 0;
    // The first condition: false keeps the match-nothing condition.
    virtual bool InitialSearch(QString *condition, QString *label);
    virtual QString ListSql(const QString &search, const QString &category) const = 0;
    // The sort clause of a refresh while there is none.
    virtual QString SortWhenNone() { return {}; }
    // The first list spans every category: no first-level category is asked, no node chosen,
    // until the user chooses one.
    virtual bool OpensOnEveryCategory() const { return false; }

    // "档案资料": the archive of the current row, read only, with the button disabled meanwhile.
    void ShowRowArchive(QWidget *button);
    // A new search condition and its label; the list is read again.
    void SetSearch(const QString &condition, const QString &label);
    // The search dialog: false when cancelled.
    bool RunSearch(QString *condition, QString *label);
    void SetSort(const QString &sort) { m_sort = sort; }
    void RefreshList();

    // Buttons under the grid.
    QHBoxLayout *ButtonRow;
    QString m_topCode;
    QString m_topName;
    QString m_nothing;

private:
    void formOpen();

    bool m_opened = false;
    bool m_opening = false;
    bool m_everyCategory = false;
    QString m_nodeCode;
    int m_nodeLevel = 0;
    QString m_search;
    QString m_label;
    QString m_sort;
};
