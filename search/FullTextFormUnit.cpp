/*
 * Full-text search window: button_findClick parses the typed words and the categories the user may
 * browse. showPage then asks FullTextSearch::Search for one page of kPageSize hits and refills the
 * grid, the count label and the paging buttons. m_query and m_scope keep the last search, so
 * paging reloads other pages without parsing again. The snippet column is drawn by a delegate that
 * paints the spans stored under kMarksRole in red. A double click hands the row's hit to OpenHit.
 */
#include "search/FullTextFormUnit.h"

#include "data/KXFun.h"
#include "data/SessionUnit.h"

#include <QAbstractTextDocumentLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTextDocument>
#include <QVBoxLayout>

namespace {

// ColCount ends the list and gives the grid's column count; the order must match the header
// labels.
enum Column { ColType, ColKind, ColNumber, ColName, ColField, ColSnippet, ColCount };

// The snippet with its marked words in red.
class TMarkedTextDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Draws background and focus through the style with the text removed, then lays the text out
    // again as HTML, each mark wrapped in red bold, centred vertically in the style's text
    // rectangle.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QString text = opt.text;
        opt.text.clear();
        opt.widget->style()->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);

        QString html;
        int at = 0;
        // Marks must come in order without overlap: each copies the text from the previous end to
        // its own start. Example: "abcdef" with mark (1,3) gives "a", red "bc", then "def".
        for (const QVariant &v : index.data(TFullTextForm::kMarksRole).toList()) {
            const QPoint mark = v.toPoint();
            html += text.mid(at, mark.x() - at).toHtmlEscaped()
                    + QStringLiteral("<span style=\"color:#c00000;font-weight:bold\">")
                    + text.mid(mark.x(), mark.y() - mark.x()).toHtmlEscaped() + QStringLiteral("</span>");
            at = mark.y();
        }
        html += text.mid(at).toHtmlEscaped();
        QTextDocument document;
        document.setDefaultFont(opt.font);
        document.setDocumentMargin(2);
        document.setHtml(html);
        QAbstractTextDocumentLayout::PaintContext context;
        // Selected rows use the highlighted-text colour so unmarked text stays readable on the
        // selection.
        context.palette.setColor(QPalette::Text, opt.palette.color(opt.state & QStyle::State_Selected
                                                                       ? QPalette::HighlightedText
                                                                       : QPalette::Text));
        const QRect rect = opt.widget->style()->subElementRect(QStyle::SE_ItemViewItemText, &opt, opt.widget);
        painter->save();
        painter->translate(rect.left(), rect.top() + (rect.height() - document.size().height()) / 2);
        painter->setClipRect(QRect(QPoint(0, 0), rect.size()));
        document.documentLayout()->draw(painter, context);
        painter->restore();
    }
};

QTableWidgetItem *cell(const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    return item;
}

} // namespace

TFullTextForm::TFullTextForm(QWidget *owner) : TKXBaseForm(owner)
{
    setObjectName(QStringLiteral("FullTextForm"));
    setWindowTitle(QStringLiteral("全文检索窗口"));
    // The hits are archives and items of the register: its rights admit to this window.
    SetRightsKey(QStringLiteral("档案管理"), QStringLiteral("档案资料录入编辑管理"));
    // The owner's size less 10 by 35 pixels, or 1000 by 640 without an owner.
    if (owner)
        resize(owner->width() - 10, owner->height() - 35);
    else
        resize(1000, 640);

    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("检索内容："), this));
    Edit_Words = new QLineEdit(this);
    Edit_Words->setObjectName(QStringLiteral("Edit_Words"));
    Edit_Words->setToolTip(QStringLiteral("多个词语用空格分开，都要找到；用双引号括起的词句按原样查找"));
    top->addWidget(Edit_Words, 1);
    auto *topPanel = new QWidget(this);
    topPanel->setLayout(top);
    top->setContentsMargins(0, 0, 0, 0);
    button_find = NewCommandButton(topPanel, "button_find", QStringLiteral("检索F10"), Qt::Key_F10,
                                   [this] { button_findClick(); });
    layout->addWidget(topPanel);
    connect(Edit_Words, &QLineEdit::returnPressed, this, &TFullTextForm::button_findClick);

    Label_Count = new QLabel(this);
    Label_Count->setObjectName(QStringLiteral("Label_Count"));
    layout->addWidget(Label_Count);

    Grid_Hits = new QTableWidget(0, ColCount, this);
    Grid_Hits->setObjectName(QStringLiteral("Grid_Hits"));
    Grid_Hits->setHorizontalHeaderLabels({QStringLiteral("档案类别"), QStringLiteral("类型"), QStringLiteral("编号"),
                                          QStringLiteral("名称"), QStringLiteral("字段"), QStringLiteral("内容")});
    Grid_Hits->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid_Hits->setSelectionMode(QAbstractItemView::SingleSelection);
    Grid_Hits->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid_Hits->verticalHeader()->hide();
    Grid_Hits->horizontalHeader()->setStretchLastSection(true);
    Grid_Hits->setItemDelegateForColumn(ColSnippet, new TMarkedTextDelegate(Grid_Hits));
    // Only the first five columns get widths; the snippet column takes the rest as the stretched
    // last section.
    const int widths[] = {160, 90, 120, 240, 80};
    for (int c = 0; c < ColSnippet; ++c)
        Grid_Hits->setColumnWidth(c, widths[c]);
    layout->addWidget(Grid_Hits, 1);
    connect(Grid_Hits, &QTableWidget::cellDoubleClicked, this, &TFullTextForm::Grid_HitsDblClick);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    QWidget *panel = NewButtonPanel(layout, buttons);
    Button_Prior = NewCommandButton(panel, "Button_Prior", QStringLiteral("上一页"), 0, [this] { Button_PriorClick(); });
    Button_Next = NewCommandButton(panel, "Button_Next", QStringLiteral("下一页"), 0, [this] { Button_NextClick(); });
    Button_Move = NewCommandButton(panel, "Button_Move", QStringLiteral("关闭F12"), Qt::Key_F12, [this] { close(); });
    buttons->addStretch();
    // With no query yet this only clears the count label and disables both paging buttons.
    showPage(0);
}

void TFullTextForm::SearchFor(const QString &words)
{
    Edit_Words->setText(words);
    button_findClick();
}

void TFullTextForm::button_findClick()
{
    m_query = FullTextSearch::ParseQuery(Edit_Words->text());
    // Blanks or empty quotes parse to nothing; the grid is left as it is.
    if (m_query.isEmpty()) {
        ShowInfo(QStringLiteral("请输入要检索的文字"));
        Edit_Words->setFocus();
        return;
    }
    m_scope = FullTextSearch::BrowseScope(UserID, IsSystemUser);
    // Attached files are read only by who may see them.
    m_scope.documents = Rights.Currency;
    showPage(0);
}

void TFullTextForm::Button_PriorClick() { showPage(m_page - 1); }
void TFullTextForm::Button_NextClick() { showPage(m_page + 1); }

void TFullTextForm::Grid_HitsDblClick()
{
    const int row = Grid_Hits->currentRow();
    // Checked against m_hits because currentRow is -1 when nothing is selected.
    if (row >= 0 && row < m_hits.size() && OpenHit)
        OpenHit(m_hits.at(row));
}

// Rounds up: 45 hits at 20 a page give (45 + 19) / 20 = 3 pages; no hits give 0.
int TFullTextForm::pageCount() const { return (m_total + kPageSize - 1) / kPageSize; }

void TFullTextForm::showPage(int page)
{
    FullTextSearch::TPage result;
    QString error;
    // Without a query nothing is searched and the default page, with no hits and total 0, is
    // shown. A failed search shows its error before the page is filled from result.
    if (!m_query.isEmpty() && !FullTextSearch::Search(m_query, m_scope, page, kPageSize, &result, &error))
        ShowError(error);
    m_page = page;
    m_total = result.total;
    m_hits = result.hits;

    // Zero rows first drops every old item before the new rows are made.
    Grid_Hits->setRowCount(0);
    Grid_Hits->setRowCount(int(m_hits.size()));
    for (int row = 0; row < m_hits.size(); ++row) {
        const FullTextSearch::THit &hit = m_hits.at(row);
        Grid_Hits->setItem(row, ColType, cell(hit.typePath));
        Grid_Hits->setItem(row, ColKind, cell(hit.item ? DetailName : QStringLiteral("档案")));
        Grid_Hits->setItem(row, ColNumber, cell(hit.number));
        Grid_Hits->setItem(row, ColName, cell(hit.name));
        Grid_Hits->setItem(row, ColField, cell(hit.field));
        QTableWidgetItem *snippet = cell(hit.snippet);
        QVariantList marks;
        for (const auto &m : hit.marks)
            marks << QPoint(m.first, m.second);
        snippet->setData(kMarksRole, marks);
        Grid_Hits->setItem(row, ColSnippet, snippet);
    }
    if (!m_hits.isEmpty())
        Grid_Hits->selectRow(0);

    if (m_query.isEmpty())
        Label_Count->clear();
    else if (m_total == 0)
        Label_Count->setText(QStringLiteral("没有找到符合条件的档案资料"));
    else
        Label_Count->setText(QStringLiteral("共找到 ") + QString::number(m_total) + QStringLiteral(" 条，第 ")
                             + QString::number(m_page + 1) + u'/' + QString::number(pageCount()) + QStringLiteral(" 页"));
    // Example: with 3 pages, m_page 1 enables both buttons; m_page 2 disables Next because 3 < 3
    // is false.
    Button_Prior->setEnabled(m_page > 0);
    Button_Next->setEnabled(m_page + 1 < pageCount());
}
