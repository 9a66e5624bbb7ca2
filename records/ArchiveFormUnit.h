#pragma once
// "档案资料录入编辑窗口": the archive register. The category tree on the left; on the right the
// archives of the selected category and of every category below it, narrowed by the search
// condition shown above the grid. Archives are added and edited in TEditArchivesForm; here they
// are searched, sorted, moved between categories and deleted with everything that hangs on them.
#include "fields/FieldDefinitionLogic.h"
#include "framework/KXDFormUnit.h"
#include "records/EditArchivesFormUnit.h"

#include <QPointer>

class QPushButton;
class QTreeWidgetItem;
class TFindFormDialog;
class TKX3DLabel;
class TKXTreeView;
class TSelectArchivesTypeEditForm;
class TSelectArchivesTypeForm;

class TArchiveForm : public TKXDForm {
    Q_OBJECT
public:
    explicit TArchiveForm(QWidget *owner = nullptr);

    QWidget *Panel2;          // holds the tree
    TKXTreeView *KXTreeView;
    TKX3DLabel *KX3DLabel1;   // "查找条件：" + the condition
    TKXNDBGrid *DBGrid1;
    QWidget *Panel4;          // the four buttons under the grid, kept centred
    QPushButton *SpeedButton1; // items
    QPushButton *SpeedButton2; // "档案借阅记录"
    QPushButton *SpeedButton3; // "档案电子文档"
    QPushButton *SpeedButton4; // "档案图片资料"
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

    void button_addClick() override;
    void button_editClick() override;
    void button_deleteClick() override;
    // "批处理F8": move or delete every listed archive.
    void button_saveClick() override;
    // "移动F9" and "移动": move the current archive.
    void button_cancelClick() override;
    void button_closeClick() override;
    void button_findClick() override;
    // "打印F11": the listed archives through the category's report templates.
    void button_printClick() override;
    // "设 置": the field definitions of the top category.
    void Button_OtherClick() override;
    void Button_MoveClick();
    void DBGrid1DblClick();
    void KXTreeViewChange(QTreeWidgetItem *node);

protected:
    void showEvent(QShowEvent *event) override;

private:
    // After the first show: the top category, its definitions, the first search, the list.
    void formOpen();
    // Field definitions, grid columns, search fields, checks and generated values of a top
    // category (the six default definitions are stored when it has none).
    void loadTopCategory(const QString &code, const QString &name);
    // Reads the list again when it is closed, the category changed or the condition did.
    void refreshList();
    void reopenList();
    QString askSort();
    void showCondition(const QString &text);
    void openEditor(TEditArchivesForm::TStartMode mode);
    // The move picker, prepared for the top category.
    TSelectArchivesTypeForm *movePicker();
    void batchMove();
    void batchDelete();
    // Batch and move follow the add button.
    void followAddButton();
    QString listCondition() const;

    bool m_opened = false;
    bool m_opening = false;
    bool m_autoNumber = false;
    QString m_topCode;
    QString m_topName;
    QString m_nodeCode;
    QString m_nodeName;
    QString m_category;      // the category condition
    QString m_categoryCode;  // the node code it was built for
    QString m_search;        // "(…)", the match-nothing condition, or empty
    QString m_label;
    QString m_sort;          // " ORDER BY …"; empty: asked at the next refresh
    bool m_current = false;
    TFieldDefinitions m_definitions;
    QString m_numberTitle;
    QString m_nameTitle;
    QPointer<TSelectArchivesTypeForm> m_movePicker;
    QPointer<TSelectArchivesTypeEditForm> m_editPicker;
};
