/*
 * Shows a TKXQuery's model as a grid whose columns come from a field description merged with the
 * user's stored layout, and keeps the grid's current row and the query's current row in step.
 * SetDataSet wires the query's signals. ApplyLayout builds default columns, lets
 * TGridLayout::Apply merge the stored ones, and showColumns puts the result on the header. Later
 * resizes and moves go back to the layout through recordColumns and are written by SaveLayout. A
 * footer widget in the viewport's bottom margin shows sums, counts or fixed text prepared by
 * RefreshFooters. The delegate gives every cell the selection colours before the window's own cell
 * hook runs.
 */
#include "controls/KXNDBGridUnit.h"

#include "controls/KXEditUnit.h"
#include "data/KXFun.h"
#include "data/KXQueryModel.h"
#include "data/KXQueryUnit.h"
#include "data/SessionUnit.h"

#include <QAction>
#include <QFocusEvent>
#include <QHeaderView>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStyledItemDelegate>

namespace {

bool isKind(const QString &kind, const char *name) { return kind.compare(QLatin1String(name), Qt::CaseInsensitive) == 0; }

// Up to 15 significant digits, choosing fixed or exponent notation, so 1234.5 shows as "1234.5"
// with no trailing zeros.
QString sumText(double value) { return QString::number(value, 'g', 15); }

// A count in the display format of its footer: the first run of "#0,." is the number (with
// thousands separators when it holds a comma), everything around it is literal text.
QString countText(const QString &format, int count)
{
    // A run of '#', '0', ',' and '.' that holds at least one '#' or '0'. In "Total: #,##0" it
    // matches "#,##0".
    static const QRegularExpression pattern(QStringLiteral("[#0,.]*[#0][#0,.]*"));
    const QRegularExpressionMatch m = pattern.match(format);
    // An empty format, or one with no digit placeholder, gives the bare number.
    if (format.isEmpty() || !m.hasMatch())
        return QString::number(count);
    QString number = QString::number(count);
    // Groups the digits from the right. For 1234567 (size 7): i=4 gives "1234,567", then i=1 gives
    // "1,234,567", then i=-2 ends the loop.
    if (m.captured().contains(u',')) {
        for (qsizetype i = number.size() - 3; i > 0; i -= 3)
            number.insert(i, u',');
    }
    // Quote marks are dropped so that quoted literal text shows bare. The placeholder run is then
    // found again in the stripped text: "'Rows: '0" with 42 gives "Rows: 42".
    QString literal = format;
    literal.remove(u'"').remove(u'\'');
    const qsizetype at = literal.indexOf(m.captured());
    return literal.left(at) + number + literal.mid(at + m.capturedLength());
}

// Paints each cell with the grid's selection colours and then the window's hook.
class TKXGridDelegate : public QStyledItemDelegate {
public:
    explicit TKXGridDelegate(TKXNDBGrid *grid) : QStyledItemDelegate(grid), m_grid(grid) {}

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // Runs before OnApplyCellAttr, so a window's own colouring overrides the selection
        // colours.
        m_grid->ShowSelection(*option);
        if (m_grid->OnApplyCellAttr)
            m_grid->OnApplyCellAttr(index, m_grid->FieldNameAt(index.column()), *option);
    }

private:
    TKXNDBGrid *m_grid;
};

} // namespace

// The footer row: one cell under each shown column, scrolled with the columns.
class TKXGridFooter : public QWidget {
public:
    struct Cell {
        QString text;
        Qt::Alignment alignment;
    };
    explicit TKXGridFooter(TKXNDBGrid *grid) : QWidget(grid), m_grid(grid) { setObjectName("GridFooter"); }
    // Keys are upper-cased, so a lookup does not depend on the case of the field name.
    QHash<QString, Cell> cells; // upper-case field name -> footer

protected:
    // Follows the header's sections, so the footer cells line up with the columns and move with
    // them when the columns scroll or are resized.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().color(QPalette::Button));
        const QHeaderView *header = m_grid->horizontalHeader();
        p.setPen(palette().color(QPalette::Mid));
        p.drawLine(0, 0, width(), 0);
        for (int i = 0; i < header->count(); ++i) {
            if (header->isSectionHidden(i))
                continue;
            // The x position comes from the header's viewport position, which already accounts for
            // horizontal scrolling. The footer starts at the viewport's left edge, so the two
            // coordinates agree.
            const QRect cell(header->sectionViewportPosition(i), 0, header->sectionSize(i), height());
            // Cells wholly outside the footer are skipped.
            if (cell.right() < 0 || cell.left() > width())
                continue;
            p.setPen(palette().color(QPalette::Mid));
            p.drawLine(cell.topRight(), cell.bottomRight());
            const auto it = cells.constFind(m_grid->FieldNameAt(i).toUpper());
            // A column with no footer, or with empty text, gets only its separator line.
            if (it == cells.cend() || it->text.isEmpty())
                continue;
            p.setPen(palette().color(QPalette::ButtonText));
            p.drawText(cell.adjusted(3, 0, -3, 0), int(it->alignment | Qt::AlignVCenter) | Qt::TextSingleLine,
                       it->text);
        }
    }

private:
    TKXNDBGrid *m_grid;
};

TKXNDBGrid::TKXNDBGrid(QWidget *parent)
    : QTableView(parent), m_footer(new TKXGridFooter(this)), m_colorOnFocus(clAqua)
{
    // One whole row is selected at a time, and cells are never edited in place.
    setSelectionBehavior(SelectRows);
    setSelectionMode(SingleSelection);
    setEditTriggers(NoEditTriggers);
    setItemDelegate(new TKXGridDelegate(this));
    verticalHeader()->hide();
    // The footer height in updateGeometries reuses this row height.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    QHeaderView *header = horizontalHeader();
    header->setSectionsMovable(true);
    header->setHighlightSections(false);
    // Narrowing a column to almost nothing is how a user hides it.
    header->setMinimumSectionSize(1);
    m_footer->hide();

    // Records the layout only after columns have been shown, never during showColumns
    // (m_applying), and only while SetColWidthChange is on. The footer is repainted in every case
    // because its cells follow the sections.
    auto changed = [this] {
        if (!m_shown.isEmpty() && !m_applying && SetColWidthChange)
            recordColumns();
        m_footer->update();
    };
    connect(header, &QHeaderView::sectionResized, this, changed);
    connect(header, &QHeaderView::sectionMoved, this, changed);
    // Horizontal scrolling moves the columns, so the footer must be redrawn to match.
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, m_footer, qOverload<>(&QWidget::update));

    // The column menu: a right click on the headings.
    header->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto *restore = new QAction(QStringLiteral("恢复默认显示设置"), header);
    restore->setObjectName(QStringLiteral("RestoreDefaultLayout"));
    connect(restore, &QAction::triggered, this, [this] { RestoreDefaultLayout(); });
    auto *showHidden = new QAction(QStringLiteral("显示隐藏字段"), header);
    showHidden->setObjectName(QStringLiteral("DeleteHiddenFields"));
    connect(showHidden, &QAction::triggered, this, &TKXNDBGrid::DeleteHiddenFields);
    header->addActions({restore, showHidden});
}

TKXNDBGrid::~TKXNDBGrid() = default;

void TKXNDBGrid::SetDataSet(TKXQuery *query)
{
    // Drops the old query's connections first, so its signals no longer reach this grid.
    for (const auto &c : std::as_const(m_queryConnections))
        disconnect(c);
    m_queryConnections.clear();
    m_query = query;
    // Resets the applied and shown state, so the new query reads the stored layout again instead
    // of reusing the previous columns.
    m_applied = false;
    m_needsLoad = true;
    m_shown.clear();
    setModel(query ? query->Model() : nullptr);
    if (!query)
        return;
    // Without a description of its own, the layout takes the query's field descriptions.
    if (!m_ownDescription)
        m_layout.SetColumnDescription(query->FieldsData());
    m_queryConnections
        << connect(query, &TKXQuery::layoutReload, this, [this] { m_applied = false; })
        // Opening the query loads the user's layout, as the window would.
        << connect(query, &TKXQuery::afterOpen, this,
                   [this] {
                       // The guard matters because ApplyLayout, called while the layout stands
                       // applied, only clears the mark. A layoutReload clears m_applied first, so
                       // the next open applies the layout again.
                       if (!m_applied)
                           ApplyLayout();
                   })
        << connect(query, &TKXQuery::fieldsDataChanged, this,
                   [this] {
                       if (!m_ownDescription)
                           useDescription(m_query->FieldsData());
                   })
        << connect(query, &TKXQuery::footerRefresh, this, &TKXNDBGrid::RefreshFooters)
        << connect(query, &TKXQuery::currentRowChanged, this, &TKXNDBGrid::followQueryRow)
        << connect(model(), &QAbstractItemModel::modelReset, this, &TKXNDBGrid::RefreshFooters)
        << connect(model(), &QAbstractItemModel::rowsRemoved, this, &TKXNDBGrid::RefreshFooters);
    // A query that is open already is laid out now, not only when it opens again.
    if (query->IsActive())
        ApplyLayout();
    // The selection starts on whatever row the query already stands on.
    followQueryRow(query->CurrentRow());
}

// ---- look ----

int TKXNDBGrid::color() const { return int(palette().color(QPalette::Base).rgb() & 0xFFFFFF); }

void TKXNDBGrid::setColor(int rgb)
{
    QPalette p = palette();
    p.setColor(QPalette::Base, QColor::fromRgb(QRgb(rgb)));
    setPalette(p);
}

// The viewport is repainted because the selection colour is worked out at paint time, not stored
// in the cells.
void TKXNDBGrid::setColorOnFocus(int rgb)
{
    m_colorOnFocus = rgb;
    viewport()->update();
}

void TKXNDBGrid::setFocusColorChange(bool on)
{
    m_focusColorChange = on;
    viewport()->update();
}

// Three cases: the palette highlight when the colour change is off, the focus colour while
// focused, and kUnfocusedRow otherwise.
QColor TKXNDBGrid::SelectionColor() const
{
    if (!m_focusColorChange)
        return palette().color(QPalette::Highlight);
    return hasFocus() ? QColor::fromRgb(QRgb(m_colorOnFocus)) : QColor(kUnfocusedRow);
}

void TKXNDBGrid::ShowSelection(QStyleOptionViewItem &option) const
{
    // Only selected cells change. Their text is set to black so it stays readable on the focus
    // colour or the grey.
    if (!m_focusColorChange || !(option.state & QStyle::State_Selected))
        return;
    option.palette.setColor(QPalette::Highlight, SelectionColor());
    option.palette.setColor(QPalette::HighlightedText, Qt::black);
}

void TKXNDBGrid::focusInEvent(QFocusEvent *event)
{
    // The repaint swaps the current row between the focus colour and the grey.
    QTableView::focusInEvent(event);
    viewport()->update();
}

void TKXNDBGrid::focusOutEvent(QFocusEvent *event)
{
    QTableView::focusOutEvent(event);
    viewport()->update();
}

// ---- rows ----

void TKXNDBGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    // m_followingQuery stops the grid from pushing back a row that followQueryRow has just taken
    // from the query. A move within the same row does not touch the query.
    if (m_followingQuery || !m_query || !current.isValid() || current.row() == m_query->CurrentRow())
        return;
    // The query refuses while a row is edited; the grid then stays on the query's row.
    if (!m_query->SetCurrentRow(current.row()))
        followQueryRow(m_query->CurrentRow());
}

void TKXNDBGrid::followQueryRow(int row)
{
    // Returns when there is no model or selection model yet.
    if (!model() || !selectionModel())
        return;
    m_followingQuery = true;
    // An out-of-range row, such as -1 on an empty query, leaves no current row and no selection.
    if (row < 0 || row >= model()->rowCount()) {
        selectionModel()->clearCurrentIndex();
        selectionModel()->clearSelection();
    } else {
        // Keeps the current column. With no current column, or a hidden one, it takes the column
        // shown at the left edge; logicalIndexAt returns -1 when there is none, hence the max with
        // 0.
        int column = currentIndex().isValid() ? currentIndex().column() : -1;
        if (column < 0 || isColumnHidden(column))
            column = horizontalHeader()->logicalIndexAt(0);
        const QModelIndex index = model()->index(row, std::max(column, 0));
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        scrollTo(index);
    }
    m_followingQuery = false;
}

// ---- layout ----

void TKXNDBGrid::SetLayoutStore(const QString &table, const QString &formName, bool keepOrder, const QString &userId,
                                const QString &databaseName)
{
    // Only stores the key. The layout is read on the next ApplyLayout because m_needsLoad is set.
    m_layout.TableName = table;
    m_layout.FormName = formName;
    m_layout.KeepOrder = keepOrder;
    // An empty userId falls back to UserID.
    m_layout.UserId = userId.isEmpty() ? UserID : userId;
    m_layout.DatabaseName = databaseName;
    m_needsLoad = true;
}

void TKXNDBGrid::SetFormName(const QString &formName)
{
    // The same name changes nothing. Otherwise pending changes are saved under the old key before
    // the key switches.
    if (formName == m_layout.FormName)
        return;
    SaveLayout();
    m_layout.FormName = formName;
    m_needsLoad = true;
}

void TKXNDBGrid::SetColumnDescription(const TFieldsDataArray &fields)
{
    // An empty description returns the grid to following its query's field descriptions.
    m_ownDescription = !fields.isEmpty();
    useDescription(m_ownDescription || !m_query ? fields : m_query->FieldsData());
}

void TKXNDBGrid::useDescription(const TFieldsDataArray &fields)
{
    m_layout.SetColumnDescription(fields);
    m_needsLoad = true;
    // Rows already shown take the new description now; a closed query takes it when it opens.
    if (m_query && m_query->IsActive()) {
        m_applied = false;
        ApplyLayout();
    }
}

QString TKXNDBGrid::FieldNameAt(int column) const
{
    // The field name comes from the model's FieldNameRole header data.
    return model() ? model()->headerData(column, Qt::Horizontal, TKXQueryModel::FieldNameRole).toString() : QString();
}

int TKXNDBGrid::ColumnOf(const QString &fieldName) const
{
    // A linear, case-insensitive search that returns the first match.
    const int n = model() ? model()->columnCount() : 0;
    for (int i = 0; i < n; ++i)
        if (FieldNameAt(i).compare(fieldName, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// The cell margins and the grid line come on top of the text itself.
int TKXNDBGrid::CharsToPixels(int chars) const { return chars * fontMetrics().horizontalAdvance(u'0') + 12; }

int TKXNDBGrid::defaultWidth(const TFieldsData *d) const
{
    // The width comes from DisplayWidth, or else 13 characters for "N" fields and 10 for "D"
    // fields. With a digit 7 px wide, 13 characters give 13*7+12 = 103 px; anything else gets the
    // header's default width.
    int chars = d && d->DisplayWidth > 0 ? d->DisplayWidth : 0;
    if (chars == 0 && d)
        chars = isKind(d->CheckType, "N") ? 13 : isKind(d->CheckType, "D") ? 10 : 0;
    return chars > 0 ? CharsToPixels(chars) : horizontalHeader()->defaultSectionSize();
}

void TKXNDBGrid::ApplyLayout()
{
    // A call while the layout stands applied only clears the mark, as the header describes.
    if (m_applied) {
        m_applied = false;
        return;
    }
    // With no columns, m_applied stays false, so the next open tries again.
    if (!model() || model()->columnCount() == 0)
        return;
    // Same key, same description and the same fields: the columns come back as the user left them,
    // without a read.
    if (!m_needsLoad && sameColumnsAsShown()) {
        showColumns(m_shown);
        m_applied = true;
        RefreshFooters();
        return;
    }
    // What the user changed under the layout shown so far is kept before it is read again.
    SaveLayout();
    m_layout.GridName = objectName();

    // Described columns first, in the order of the description; the rest as the query has them.
    const int n = model()->columnCount();
    // Example: model columns A, B, C with a description of C, A give order [2, 0, 1], so C takes
    // position 0, A position 1 and B position 2.
    QList<int> order;
    for (const TFieldsData &d : m_layout.ColumnDescription())
        if (const int c = ColumnOf(d.FieldName); c >= 0 && !order.contains(c))
            order << c;
    for (int c = 0; c < n; ++c)
        if (!order.contains(c))
            order << c;
    QList<TGridLayout::Column> columns;
    for (int c = 0; c < n; ++c) {
        const QString field = FieldNameAt(c);
        // Each column is visible at its default width. Apply then merges whatever the stored
        // layout holds.
        columns << TGridLayout::Column{field, defaultWidth(m_layout.Describe(field)), int(order.indexOf(c)), true};
    }
    showColumns(m_layout.Apply(columns));
    m_applied = true;
    m_needsLoad = false;
    RefreshFooters();
}

void TKXNDBGrid::showColumns(const QList<TGridLayout::Column> &columns)
{
    // Stops the header's resize and move signals from recording this layout back as a user change.
    m_applying = true;
    QHeaderView *header = horizontalHeader();
    QList<std::pair<int, int>> byPosition; // position, logical column
    for (const TGridLayout::Column &c : columns) {
        const int logical = ColumnOf(c.fieldName);
        if (logical < 0)
            continue;
        if (c.visible) {
            header->setSectionHidden(logical, false);
            header->resizeSection(logical, c.width);
        } else {
            header->setSectionHidden(logical, true);
        }
        // Remembers the width of every column, because the header reports 0 for hidden ones.
        m_hiddenWidths.insert(c.fieldName.toUpper(), c.width);
        byPosition << std::pair{c.position, logical};
    }
    // Sorting by position and moving each column to visual index k in turn leaves the columns at
    // 0..k-1 in place. The stable sort keeps the given order among equal positions.
    std::stable_sort(byPosition.begin(), byPosition.end());
    for (int k = 0; k < byPosition.size(); ++k)
        header->moveSection(header->visualIndex(byPosition[k].second), k);
    m_shown = columns;
    m_applying = false;
    m_footer->update();
}

QList<TGridLayout::Column> TKXNDBGrid::currentColumns() const
{
    QList<TGridLayout::Column> columns;
    const QHeaderView *header = horizontalHeader();
    for (int i = 0; i < header->count(); ++i) {
        const QString field = FieldNameAt(i);
        const bool hidden = header->isSectionHidden(i);
        // A hidden column reports its remembered width, or the header's default width.
        const int width = hidden ? m_hiddenWidths.value(field.toUpper(), header->defaultSectionSize())
                                 : header->sectionSize(i);
        columns << TGridLayout::Column{field, width, header->visualIndex(i), !hidden};
    }
    return columns;
}

void TKXNDBGrid::recordColumns()
{
    m_shown = currentColumns();
    // Refreshes the remembered widths of visible columns, so a column hidden later keeps its last
    // width.
    for (const TGridLayout::Column &c : std::as_const(m_shown))
        if (c.visible)
            m_hiddenWidths.insert(c.fieldName.toUpper(), c.width);
    m_layout.Record(m_shown);
}

bool TKXNDBGrid::sameColumnsAsShown() const
{
    const int n = model() ? model()->columnCount() : 0;
    // True only when the column count is unchanged and every shown field still exists in the
    // model.
    return n > 0 && n == m_shown.size()
           && std::all_of(m_shown.cbegin(), m_shown.cend(), [this](const auto &c) { return ColumnOf(c.fieldName) >= 0; });
}


void TKXNDBGrid::SaveLayout() { m_layout.Save(); }

bool TKXNDBGrid::RestoreDefaultLayout()
{
    // Nothing is changed when the user declines.
    if (!AskYesNo(QStringLiteral("是否恢复默认显示设置")))
        return false;
    m_layout.GridName = objectName();
    if (!m_layout.RestoreDefault()) {
        ShowError(QStringLiteral("恢复默认显示设置过程发生错误"));
        return false;
    }
    // The grid is not laid out again here; the window has to be reopened.
    ShowDone(QStringLiteral("请关闭窗口后再重新打开"));
    return true;
}

void TKXNDBGrid::ResetLayoutForAll()
{
    m_layout.GridName = objectName();
    m_layout.ResetForAll();
    // The layout is read again on the next ApplyLayout.
    m_needsLoad = true;
}

void TKXNDBGrid::DeleteHiddenFields()
{
    m_layout.GridName = objectName();
    if (!m_layout.DeleteHiddenFields()) {
        ShowError(QStringLiteral("隐藏字段删除过程发生错误"));
        return;
    }
    // Shown at once, as described.
    m_needsLoad = true;
    // Clearing m_applied makes ApplyLayout lay out again instead of only clearing the mark.
    m_applied = false;
    ApplyLayout();
}

// ---- footers ----

void TKXNDBGrid::RefreshFooters()
{
    m_footer->cells.clear();
    // Footers exist only once columns have been shown.
    if (!m_shown.isEmpty()) {
        const bool open = m_query && m_query->IsActive();
        for (const TFieldsData &d : m_layout.ColumnDescription()) {
            if (d.FooterKind.isEmpty() || ColumnOf(d.FieldName) < 0)
                continue;
            // Any FooterKind other than @Sum or @Count is itself shown as fixed text,
            // right-aligned only for "N" fields. Sums and counts stay empty while the query is
            // closed.
            TKXGridFooter::Cell cell{d.FooterKind, Qt::AlignRight};
            if (isKind(d.FooterKind, "@Sum"))
                cell.text = open ? sumText(m_query->FieldSum(d.FooterField.isEmpty() ? d.FieldName : d.FooterField))
                                 : QString();
            else if (isKind(d.FooterKind, "@Count"))
                cell.text = open ? countText(d.FooterFormat, m_query->RecordCount()) : QString();
            else if (!isKind(d.CheckType, "N"))
                cell.alignment = Qt::AlignLeft;
            m_footer->cells.insert(d.FieldName.toUpper(), cell);
        }
    }
    // The footer row appears or disappears with its cells.
    updateGeometries();
    m_footer->update();
}

QString TKXNDBGrid::FooterText(const QString &fieldName) const
{
    // A field with no footer gives empty text.
    return m_footer->cells.value(fieldName.toUpper()).text;
}

bool TKXNDBGrid::HasFooters() const { return !m_footer->cells.isEmpty(); }

void TKXNDBGrid::updateGeometries()
{
    QTableView::updateGeometries();
    // The footer row takes the bottom margin of the viewport, above the scroll bar.
    const int footerHeight = HasFooters() ? verticalHeader()->defaultSectionSize() : 0;
    const QMargins margins = viewportMargins();
    // The margins are set only when they differ, so a repeated layout pass does not set them
    // again.
    if (margins.bottom() != footerHeight)
        setViewportMargins(margins.left(), margins.top(), margins.right(), footerHeight);
    const QRect view = viewport()->geometry();
    // The footer lies just below the viewport, inside the bottom margin and above the scroll bar.
    m_footer->setGeometry(view.left(), view.bottom() + 1, view.width(), footerHeight);
    m_footer->setVisible(footerHeight > 0);
}
