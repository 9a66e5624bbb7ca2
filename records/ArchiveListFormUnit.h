#pragma once
// What the archive register and the filing intake share: the category tree on the left, the
// rows of one archive table (the selected category and everything below it, narrowed by the
// search condition shown above the grid) on the right, the first-level category's definitions
// shaping the columns, the sort choice, the search, the single move and the hand-over to the
// record editor. The two windows add their own commands.
#include "fields/FieldDefinitionLogic.h"
#include "framework/KXDFormUnit.h"
#include "records/EditArchivesFormUnit.h"

#include <QPointer>

class QTreeWidgetItem;
class QVBoxLayout;
class TFindFormDialog;
class TKX3DLabel;
class TKXTreeView;
class TSelectArchivesTypeEditForm;
class TSelectArchivesTypeForm;

class TArchiveListForm : public TKXDForm {
    Q_OBJECT
public:
    QWidget *Panel2;           // holds the tree
    TKXTreeView *KXTreeView;
    TKX3DLabel *KX3DLabel1;    // "查找条件：" + the condition
    TKXNDBGrid *DBGrid1;
    QToolButton *Button_Move;  // "关闭F12"
    TFindFormDialog *FindFormDialog;

    // ---- what the window works on (read by tests) ----
    bool Opened() const { return m_opened; }
    QString TopCode() const { return m_topCode; }
    QString NodeCode() const { return m_nodeCode; }
    QString SearchCondition() const { return m_search; }
    QString SortClause() const { return m_sort; }
    QString ConditionLabel() const;
    const TFieldDefinitions &Definitions() const { return m_definitions; }

    void button_findClick() override;
    // "打印F11": the listed rows through the category's report templates.
    void button_printClick() override;
    // "移动": the current row to another category.
    void button_closeClick() override;
    void Button_MoveClick();
    void DBGrid1DblClick();
    void KXTreeViewChange(QTreeWidgetItem *node);

protected:
    // table: the archive table listed; layoutPrefix: written before the top category code to
    // make the grid's layout key; searchCaption: the search dialog's caption.
    TArchiveListForm(QWidget *owner, const QString &table, const QString &layoutPrefix, const QString &searchCaption);

    void showEvent(QShowEvent *event) override;

    // The list's query rules for the top category's definitions.
    virtual void SetUpQuery() = 0;
    // The statement of the first-level categories the tree shows.
    virtual QString TopLevelSql() const;
    // The buttons that follow the enabled state of the add button.
    virtual QList<QToolButton *> FollowersOfAdd() const = 0;
    // The record editor for the current row.
    virtual void OpenEditor(TEditArchivesForm::TStartMode mode) = 0;
    // The print selection for the listed rows.
    virtual void PrintList() = 0;

    // The refusal of the editor's opening (empty tree, no category, an empty list to edit);
    // false after the message.
    bool MayOpenEditor(TEditArchivesForm::TStartMode mode);
    // What the editor is given: definitions, categories, titles, numbering, the list, the picker.
    void HandOver(TEditArchivesForm &editor, TEditArchivesForm::TStartMode mode);
    // The batch command's choice of operation ("操作选择"): 1 or 2, 0 when there is nothing to
    // do (no add right, an empty list: "没有档案记录") or the dialog was closed.
    int ChooseBatch(const QString &first, const QString &second);
    // The current row's move to another category (the register's F9 as well).
    void MoveCurrent();
    // The move picker, prepared for the top category.
    TSelectArchivesTypeForm *MovePicker();
    // The list's WHERE condition: search and category.
    QString ListCondition() const;
    void ReopenList();
    // No search condition any more: the whole category is listed again.
    void ClearSearch();
    // The rows of condition (shown as label) in the first-level category top, selected in the
    // tree, sorted by number unless a sort of that category was chosen; false when the tree has
    // no such category.
    bool ListInCategory(const QString &top, const QString &condition, const QString &label);
    void FollowAddButton();

    // Where the window's own controls go under the grid.
    QVBoxLayout *RightLayout;
    QString m_table;
    bool m_autoNumber = false;
    QString m_topCode;
    QString m_topName;
    QString m_nodeCode;
    QString m_nodeName;
    TFieldDefinitions m_definitions;
    QString m_numberTitle;
    QString m_nameTitle;

    // Field definitions, grid columns, search fields and query rules of a top category (the six
    // default definitions are stored when it has none).
    void LoadTopCategory(const QString &code, const QString &name);

private:
    // After the first show: the top category, its definitions, the first search, the list.
    void formOpen();
    // Reads the list again when it is closed, the category changed or the condition did.
    void refreshList();
    QString askSort();
    void showCondition(const QString &text);

    QString m_layoutPrefix;
    bool m_opened = false;
    bool m_opening = false;
    bool m_selecting = false; // the tree's selection is set by the window itself
    QString m_category;      // the category condition
    QString m_categoryCode;  // the node code it was built for
    QString m_search;        // "(…)", the match-nothing condition, or empty
    QString m_label;
    QString m_sort;          // " ORDER BY …"; empty: asked at the next refresh
    bool m_current = false;
    QPointer<TSelectArchivesTypeForm> m_movePicker;
    QPointer<TSelectArchivesTypeEditForm> m_editPicker;
};
