#pragma once
// The category tree every window shows. Branches are read from the database only when they are
// first opened: a node that may have children carries a placeholder child until then.
#include <QString>
#include <QTreeWidget>

// One query setting: an SQL head, how the node's code completes it, and a closing clause.
struct TNodeSql {
    QString Head;
    // "C": the code goes between single quotes; empty: the head is complete. For the child-count
    // setting "A" gives every new node a placeholder without asking the database.
    QString Quoting;
    QString Tail;
};

class TKXTreeView : public QTreeWidget {
    Q_OBJECT
public:
    enum SqlKind { ChildSql = 0, ChildCountSql = 1 };
    enum Image { ImageClosed = 0, ImageOpened = 1, ImageLeaf = 2 };

    explicit TKXTreeView(QWidget *parent = nullptr);

    QString DataBaseName;
    // While set, the next selection change is taken silently (and clears it).
    bool SetColor = false;
    // Highlight of the selected item as a stored colour value (blue, green, red bytes).
    int SelectColor() const { return m_selectColor; }
    void SetSelectColor(int bgr);
    QString RootCode;
    QString RootName;
    // Image index = the node's depth instead of closed / opened / leaf.
    bool ImageByLevel = false;

    // Kind ChildSql or ChildCountSql; all empty clears the setting.
    void SetNodeSql(int kind, const QString &head, const QString &quoting, const QString &tail);
    // Sets the category queries for opening the node: the first-level categories under the
    // root, the children of a category otherwise; no count below the third level.
    void SetCategorySql(QTreeWidgetItem *node);

    void BuildTree();
    // Null loads the top level.
    void LoadChildren(QTreeWidgetItem *node);
    // Adds a child after a save; null when the parent was never opened (it shows the child when
    // it is) or there is no parent.
    QTreeWidgetItem *AddChildNode(QTreeWidgetItem *parent, const QString &name, const QString &code);
    bool DeleteNode(QTreeWidgetItem *node, bool force);
    void RenameNodes(const QString &code, const QString &name);
    // The last node with this code, or null.
    QTreeWidgetItem *FindNode(const QString &code) const;
    void SetNodeName(QTreeWidgetItem *node, const QString &name);
    void ClearTree();

    static QString NodeCode(const QTreeWidgetItem *node);
    static QString NodeName(const QTreeWidgetItem *node);
    static int NodeLevel(const QTreeWidgetItem *node);
    static bool IsPlaceholder(const QTreeWidgetItem *node);
    // True while the node's only child is the placeholder.
    static bool HoldsPlaceholder(const QTreeWidgetItem *node);
    static int ImageIndex(const QTreeWidgetItem *node);
    QString TopCode(const QTreeWidgetItem *node) const;
    QString TopName(const QTreeWidgetItem *node) const;
    QTreeWidgetItem *SelectedNode() const { return currentItem(); }

signals:
    // A node is opened for the first time: set the queries for its level now.
    void nodeExpanding(QTreeWidgetItem *node);
    void nodeChanged(QTreeWidgetItem *node);

private:
    QTreeWidgetItem *newNode(QTreeWidgetItem *parent, const QString &name, const QString &code);
    void addPlaceholder(QTreeWidgetItem *node);
    // Null when the setting has no head; shows "节点空" when the code is needed but missing.
    bool sqlFor(const TNodeSql &setting, const QTreeWidgetItem *node, QString &sql) const;
    void refreshImage(QTreeWidgetItem *node);
    void onExpanded(QTreeWidgetItem *node);
    void onCurrentChanged(QTreeWidgetItem *current);

    TNodeSql m_sql[2];
    int m_selectColor = 0xC08000;
};
