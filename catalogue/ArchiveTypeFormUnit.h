#pragma once
// "档案类别录入编辑窗口": the category tree on the left, the selected category's row on the right.
// Categories are added under the selected node, edited, reordered, deleted and printed; the tree follows
// every save and delete in place.
#include "framework/KXDFormUnit.h"

class QTreeWidgetItem;
class TKXDBEdit;
class TKXTreeView;

class TArchiveTypeForm : public TKXDForm {
    Q_OBJECT
public:
    explicit TArchiveTypeForm(QWidget *owner = nullptr);

    QWidget *Panel2 = nullptr; // holds the tree; disabled while a row is edited
    TKXTreeView *KXTreeView = nullptr;
    TKXDBEdit *KXDBEdit1 = nullptr; // name
    TKXDBEdit *KXDBEdit2 = nullptr; // order among siblings
    TKXDBEdit *KXDBEdit3 = nullptr; // note
    TKXDBEdit *KXDBEdit4 = nullptr; // created by
    TKXDBEdit *KXDBEdit5 = nullptr; // created on
    TKXDBEdit *KXDBEdit6 = nullptr; // edited by
    TKXDBEdit *KXDBEdit7 = nullptr; // edited on

    void button_addClick() override;
    void button_editClick() override;
    void button_deleteClick() override;
    void button_saveClick() override;
    // Asks for the number column and hands the selected node on to be printed.
    void button_printClick() override;

    void KXTreeViewChange(QTreeWidgetItem *node);
    void KXTreeViewExpanding(QTreeWidgetItem *node);

signals:
    // The category list from code down; the main window prints it (list printing sits above
    // this folder).
    void ListPrintRequested(const QString &code, bool numberColumn);

private:
    // Shows the row of code unless it is shown already; no row for the root.
    void showRow(const QString &code);

    QString m_nodeCode;   // of the selected node; empty without a selection
    QString m_parentCode; // where the row being added goes
};
