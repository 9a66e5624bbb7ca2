/*
 * Lazy tree widget. Each real node stores its code, name, a has-data flag and an icon index in
 * item data roles, and a node that may have children gets one placeholder child without that flag.
 * Two settings in m_sql, one reading a node's children and one counting a child's children, are
 * completed with the node's code by sqlFor. Expanding a node that still holds its placeholder
 * first emits nodeExpanding so a listener can set that level's queries. LoadChildren then swaps
 * the placeholder for the rows read and gives a placeholder to each child whose count is above
 * zero.
 */
#include "catalogue/KXTreeViewUnit.h"

#include "catalogue/ArchiveTypeLogic.h"
#include "data/EngineUnit.h"
#include "data/KXFun.h"

#include <QApplication>
#include <QList>
#include <algorithm>
#include <QPalette>
#include <QSqlError>
#include <QSqlQuery>
#include <QStyle>
#include <QTreeWidgetItemIterator>

namespace {
// HasDataRole is set only by newNode, so its absence marks a placeholder.
enum Role { CodeRole = Qt::UserRole, NameRole, HasDataRole, ImageRole };

const QString kPlaceholder = QStringLiteral("temp");

// Icons by image index: closed / opened / leaf, or the depth with image-by-level. Made once:
// the style decodes its pictures on every request.
const QIcon &iconFor(bool byLevel, int index)
{
    static const QList<QIcon> plain = [] {
        const QStyle *style = QApplication::style();
        return QList<QIcon>{style->standardIcon(QStyle::SP_DirClosedIcon), style->standardIcon(QStyle::SP_DirOpenIcon),
                            style->standardIcon(QStyle::SP_FileIcon)};
    }();
    static const QList<QIcon> levels = [] {
        const QStyle *style = QApplication::style();
        const QIcon folder = style->standardIcon(QStyle::SP_DirIcon);
        return QList<QIcon>{style->standardIcon(QStyle::SP_DriveHDIcon), folder, folder, folder,
                            style->standardIcon(QStyle::SP_FileIcon)};
    }();
    const QList<QIcon> &icons = byLevel ? levels : plain;
    // Out-of-range indexes are clamped: with image-by-level, a depth of 6 gets the last icon,
    // index 4.
    return icons.at(std::clamp(index, 0, int(icons.size()) - 1));
}
} // namespace

TKXTreeView::TKXTreeView(QWidget *parent) : QTreeWidget(parent), DataBaseName(kDatabaseName)
{
    setHeaderHidden(true);
    setColumnCount(1);
    setUniformRowHeights(true);
    SetSelectColor(m_selectColor);
    connect(this, &QTreeWidget::itemExpanded, this, &TKXTreeView::onExpanded);
    connect(this, &QTreeWidget::itemCollapsed, this, &TKXTreeView::refreshImage);
    connect(this, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *current, QTreeWidgetItem *) { onCurrentChanged(current); });
}

void TKXTreeView::SetSelectColor(int bgr)
{
    m_selectColor = bgr;
    QPalette p = palette();
    // The low byte becomes red, the next byte green and the third byte blue.
    const QColor highlight(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, QPalette::Highlight, highlight);
        p.setColor(group, QPalette::HighlightedText, Qt::white);
    }
    setPalette(p);
}

void TKXTreeView::SetNodeSql(int kind, const QString &head, const QString &quoting, const QString &tail)
{
    // Only these two kinds index m_sql; any other kind is ignored.
    if (kind != ChildSql && kind != ChildCountSql)
        return;
    m_sql[kind] = {head, quoting, tail};
}

void TKXTreeView::SetCategorySql(QTreeWidgetItem *node)
{
    using namespace ArchiveTypeLogic;
    const QString code = NodeCode(node);
    // The root is not stored, so its children come from the complete first-level query and need no
    // quoting.
    if (code == kRootCode)
        SetNodeSql(ChildSql, kTopChildSql, QString(), kOrderClause);
    else
        SetNodeSql(ChildSql, kChildSql, QStringLiteral("C"), kOrderClause);
    // For a level 3 or level 4 node the count is cleared, so its loaded children get no
    // placeholder and show as leaves.
    if (code == kRootCode || ChildrenMayHaveChildren(code))
        SetNodeSql(ChildCountSql, kChildCountSql, QStringLiteral("C"), QString());
    else
        SetNodeSql(ChildCountSql, QString(), QString(), QString());
}

void TKXTreeView::BuildTree()
{
    SetSelectColor(0xC08000);
    ClearTree();
    if (RootCode.isEmpty() || RootName.isEmpty()) {
        ShowInfo(QStringLiteral("没有节点ID或没有节点名称，不能建立节点"));
        return;
    }
    QTreeWidgetItem *root = newNode(nullptr, RootName, RootCode);
    const TNodeSql &count = m_sql[ChildCountSql];
    // With quoting "A" the root always gets a placeholder. Otherwise it gets one only when the
    // count query, completed with the root code, finds rows.
    if (count.Quoting == u"A") {
        addPlaceholder(root);
    } else {
        QString sql;
        if (sqlFor(count, root, sql) && GetSQLNumber(DataBaseName, sql) > 0)
            addPlaceholder(root);
    }
    refreshImage(root);
}

void TKXTreeView::LoadChildren(QTreeWidgetItem *node)
{
    QTreeWidgetItem *parent = node ? node : invisibleRootItem();
    // A node opened before still has real children and is left as it is. Only a sole placeholder
    // is removed before reading.
    if (parent->childCount() == 1 && IsPlaceholder(parent->child(0)))
        delete parent->takeChild(0);
    else if (parent->childCount() > 0)
        return;

    QString sql;
    // With a null node only a complete head works. A setting that needs the code makes sqlFor show
    // "节点空", and nothing is loaded.
    if (!sqlFor(m_sql[ChildSql], node, sql))
        return;
    QList<QTreeWidgetItem *> added;
    {
        // The rows query is scoped so it is closed before the count queries run. Column 1 is the
        // name and column 0 is the code.
        auto rows = OpenSQL(DataBaseName, sql);
        while (rows->next())
            added << newNode(parent, rows->value(1).toString(), rows->value(0).toString());
    }
    const TNodeSql &count = m_sql[ChildCountSql];
    if (count.Quoting == u"A") {
        for (QTreeWidgetItem *child : added)
            addPlaceholder(child);
    } else if (!count.Head.isEmpty()) {
        // One statement object for every child: opening a wide level stays quick.
        QSqlQuery q(QSqlDatabase::database(DataBaseName));
        for (QTreeWidgetItem *child : added) {
            QString countSql;
            if (!sqlFor(count, child, countSql))
                continue;
            // A failing count stops the load with EDBEngineError, and the children already added
            // stay in the tree.
            if (!q.exec(Engine::TranslateSql(countSql)))
                throw EDBEngineError(q.lastError(), countSql);
            if (q.next() && q.value(0).toInt() > 0)
                addPlaceholder(child);
        }
    }
    if (node)
        refreshImage(node);
    for (QTreeWidgetItem *child : added)
        refreshImage(child);
}

QTreeWidgetItem *TKXTreeView::AddChildNode(QTreeWidgetItem *parent, const QString &name, const QString &code)
{
    if (!parent) {
        ShowInfo(QStringLiteral("必须有头节点数据及未节点数据"));
        return nullptr;
    }
    // A real child added beside the placeholder would make LoadChildren see loaded children and
    // never read the rest. So nothing is added until the branch is opened.
    if (HoldsPlaceholder(parent))
        return nullptr;
    QTreeWidgetItem *child = newNode(parent, name, code);
    refreshImage(child);
    parent->setExpanded(true);
    refreshImage(parent);
    return child;
}

bool TKXTreeView::DeleteNode(QTreeWidgetItem *node, bool force)
{
    if (!node)
        return false;
    // A placeholder counts as a child here too, so an unopened branch needs force.
    if (node->childCount() > 0 && !force) {
        ShowInfo(QStringLiteral("请先删除该节点的子节点"));
        return false;
    }
    QTreeWidgetItem *parent = node->parent();
    delete node;
    if (parent)
        refreshImage(parent);
    // Deletion can move the selection, so the new current node's icon is redrawn.
    if (QTreeWidgetItem *current = currentItem())
        refreshImage(current);
    return true;
}

void TKXTreeView::RenameNodes(const QString &code, const QString &name)
{
    for (QTreeWidgetItemIterator it(this); *it; ++it) {
        if (NodeCode(*it) == code)
            SetNodeName(*it, name);
    }
}

QTreeWidgetItem *TKXTreeView::FindNode(const QString &code) const
{
    QTreeWidgetItem *found = nullptr;
    for (QTreeWidgetItemIterator it(const_cast<TKXTreeView *>(this)); *it; ++it) {
        // The loop does not stop at a match, so the last node in tree order wins.
        if (NodeCode(*it) == code)
            found = *it;
    }
    return found;
}

void TKXTreeView::SetNodeName(QTreeWidgetItem *node, const QString &name)
{
    if (!node || !node->data(0, HasDataRole).toBool())
        return;
    node->setData(0, NameRole, name);
    node->setText(0, name);
}

void TKXTreeView::ClearTree() { clear(); }

QString TKXTreeView::NodeCode(const QTreeWidgetItem *node)
{
    return node ? node->data(0, CodeRole).toString() : QString();
}

QString TKXTreeView::NodeName(const QTreeWidgetItem *node)
{
    return node ? node->data(0, NameRole).toString() : QString();
}

int TKXTreeView::NodeLevel(const QTreeWidgetItem *node)
{
    int level = 0;
    for (const QTreeWidgetItem *p = node ? node->parent() : nullptr; p; p = p->parent())
        ++level;
    return level;
}

bool TKXTreeView::IsPlaceholder(const QTreeWidgetItem *node)
{
    return node && !node->data(0, HasDataRole).toBool();
}

bool TKXTreeView::HoldsPlaceholder(const QTreeWidgetItem *node)
{
    return node && node->childCount() == 1 && IsPlaceholder(node->child(0));
}

int TKXTreeView::ImageIndex(const QTreeWidgetItem *node)
{
    return node ? node->data(0, ImageRole).toInt() : 0;
}

QString TKXTreeView::TopCode(const QTreeWidgetItem *node) const
{
    while (node && node->parent())
        node = node->parent();
    return NodeCode(node);
}

QString TKXTreeView::TopName(const QTreeWidgetItem *node) const
{
    while (node && node->parent())
        node = node->parent();
    return NodeName(node);
}

QTreeWidgetItem *TKXTreeView::newNode(QTreeWidgetItem *parent, const QString &name, const QString &code)
{
    auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(this);
    item->setText(0, name);
    item->setData(0, CodeRole, code);
    item->setData(0, NameRole, name);
    item->setData(0, HasDataRole, true);
    return item;
}

void TKXTreeView::addPlaceholder(QTreeWidgetItem *node)
{
    auto *placeholder = new QTreeWidgetItem(node);
    placeholder->setText(0, kPlaceholder);
}

bool TKXTreeView::sqlFor(const TNodeSql &setting, const QTreeWidgetItem *node, QString &sql) const
{
    if (setting.Head.isEmpty() || setting.Quoting == u"A")
        return false;
    if (setting.Quoting.isEmpty()) {
        // A complete head ignores the node. For the root this gives kTopChildSql, a blank, then
        // kOrderClause.
        sql = setting.Head + u' ' + setting.Tail;
        return true;
    }
    if (!node || IsPlaceholder(node)) {
        ShowInfo(QStringLiteral("节点空"));
        return false;
    }
    sql = setting.Head + Engine::QuotedStr(NodeCode(node)) + u' ' + setting.Tail;
    return true;
}

void TKXTreeView::refreshImage(QTreeWidgetItem *node)
{
    if (!node || IsPlaceholder(node))
        return;
    int index;
    if (ImageByLevel)
        index = NodeLevel(node);
    else if (node->childCount() == 0)
        index = ImageLeaf;
    else
        index = node->isExpanded() ? ImageOpened : ImageClosed;
    node->setData(0, ImageRole, index);
    node->setIcon(0, iconFor(ImageByLevel, index));
}

void TKXTreeView::onExpanded(QTreeWidgetItem *node)
{
    // Only a first opening emits. The signal goes out before LoadChildren, so the queries the
    // listener sets are used for this load.
    if (HoldsPlaceholder(node))
        emit nodeExpanding(node);
    LoadChildren(node);
    refreshImage(node);
}

void TKXTreeView::onCurrentChanged(QTreeWidgetItem *current)
{
    if (SetColor) {
        // One change is swallowed each time the flag is set. Clearing the flag lets the next
        // change be reported.
        SetColor = false;
        return;
    }
    emit nodeChanged(current);
}
