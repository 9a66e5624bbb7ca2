/*
 * Shows the count of attached files still waiting for their text, and a read-only grid of the
 * files whose text could not be read. Button_RefreshClick reloads both from the database and keeps
 * the failed list in m_failed, which maps grid rows back to file keys. Button_AgainClick requeues
 * the keys of the selected rows, then refreshes so the grid matches the queue.
 */
#include "doctext/DocumentIndexFormUnit.h"

#include "data/EngineUnit.h"
#include "data/KXFun.h"
#include "data/SessionUnit.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

enum Column { ColTitle, ColOwner, ColNumber, ColName, ColReason, ColDate, ColCount };

// Every cell can be selected but not edited. The tooltip shows the whole text when the column
// clips it.
QTableWidgetItem *cell(const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    item->setToolTip(text);
    return item;
}

} // namespace

TDocumentIndexForm::TDocumentIndexForm(QWidget *owner) : TKXBaseForm(owner)
{
    setObjectName(QStringLiteral("DocumentIndexForm"));
    setWindowTitle(QStringLiteral("电子文档索引窗口"));
    resize(900, 520);
    auto *layout = new QVBoxLayout(this);
    Label_Waiting = new QLabel(this);
    Label_Waiting->setObjectName(QStringLiteral("Label_Waiting"));
    layout->addWidget(Label_Waiting);
    layout->addWidget(new QLabel(QStringLiteral("不能读取文字的电子文档："), this));
    Grid_Failed = new QTableWidget(0, ColCount, this);
    Grid_Failed->setObjectName(QStringLiteral("Grid_Failed"));
    Grid_Failed->setHorizontalHeaderLabels({QStringLiteral("文件名称"), QStringLiteral("所属"), QStringLiteral("编号"),
                                            QStringLiteral("名称"), QStringLiteral("原因"), QStringLiteral("日期")});
    Grid_Failed->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid_Failed->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid_Failed->verticalHeader()->hide();
    // One width per Column value in the same order; there are six, matching ColCount.
    const int widths[] = {180, 70, 110, 160, 260, 90};
    for (int c = 0; c < ColCount; ++c)
        Grid_Failed->setColumnWidth(c, widths[c]);
    layout->addWidget(Grid_Failed, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    QWidget *panel = NewButtonPanel(layout, buttons);
    Button_Again = NewCommandButton(panel, "Button_Again", QStringLiteral("重新读取"), 0, [this] { Button_AgainClick(); });
    Button_Again->setToolTip(QStringLiteral("再读一次选中的电子文档(例如文件已经换过)"));
    Button_Refresh = NewCommandButton(panel, "Button_Refresh", QStringLiteral("刷新"), 0, [this] { Button_RefreshClick(); });
    Button_Move = NewCommandButton(panel, "Button_Move", QStringLiteral("关闭F12"), Qt::Key_F12, [this] { close(); });
    buttons->addStretch();
    // Filled straight away, so the window opens showing the current state.
    Button_RefreshClick();
}

void TDocumentIndexForm::Button_RefreshClick()
{
    QSqlDatabase db = Engine::Database();
    const int waiting = DocumentText::WaitingCount(db);
    Label_Waiting->setText(waiting > 0 ? QStringLiteral("还有 ") + QString::number(waiting) + QStringLiteral(" 个电子文档等待读取文字")
                                       : QStringLiteral("没有等待读取文字的电子文档"));
    m_failed = DocumentText::FailedFiles(db);
    // Setting the count to zero first throws away the previous items before the grid takes its new
    // size.
    Grid_Failed->setRowCount(0);
    Grid_Failed->setRowCount(int(m_failed.size()));
    for (int row = 0; row < m_failed.size(); ++row) {
        const DocumentText::TFailedFile &f = m_failed.at(row);
        Grid_Failed->setItem(row, ColTitle, cell(f.title));
        // Files attached to an item show DetailName; all others show the archive label.
        Grid_Failed->setItem(row, ColOwner, cell(f.item ? DetailName : QStringLiteral("档案")));
        Grid_Failed->setItem(row, ColNumber, cell(f.ownerNumber));
        Grid_Failed->setItem(row, ColName, cell(f.ownerName));
        Grid_Failed->setItem(row, ColReason, cell(f.reason));
        Grid_Failed->setItem(row, ColDate, cell(f.date.toString(QStringLiteral("yyyy-MM-dd"))));
    }
    // With no failed files there is nothing to read again.
    Button_Again->setEnabled(!m_failed.isEmpty());
}

void TDocumentIndexForm::Button_AgainClick()
{
    QStringList keys;
    for (const QModelIndex &index : Grid_Failed->selectionModel()->selectedRows()) {
        // Skips a selected row with no entry in m_failed, so only rows that came from the last
        // refresh give keys.
        if (index.row() < m_failed.size())
            keys << m_failed.at(index.row()).key;
    }
    if (keys.isEmpty()) {
        ShowInfo(QStringLiteral("请选择要重新读取的电子文档"));
        return;
    }
    if (!DocumentText::Requeue(Engine::Database(), keys))
        ShowInfo(QStringLiteral("数据保存过程发生错误"));
    // Refreshing afterwards takes the requeued files out of the grid and raises the waiting count.
    Button_RefreshClick();
}
