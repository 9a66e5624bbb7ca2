#pragma once
// The data grid of every list window: a table view over a TKXQuery with column captions,
// visibility and footers from the window's column description, the user's own column widths
// (and, where the window wants it, column order) kept in a layout table, and a focus colour.
#include "data/GridLayoutUnit.h"

#include <QHash>
#include <QPointer>
#include <QTableView>
#include <functional>

class TKXGridFooter;

class TKXNDBGrid : public QTableView {
    Q_OBJECT
public:
    explicit TKXNDBGrid(QWidget *parent = nullptr);
    ~TKXNDBGrid() override;

    // ---- the query shown; rows follow its current row and back ----
    TKXQuery *DataSet() const { return m_query; }
    void SetDataSet(TKXQuery *query);

    // ---- look ----
    // Background (0xRRGGBB), focused or not: a grid filled with the focus colour reads as every
    // row selected.
    int color() const;
    void setColor(int rgb);
    // The current row takes the focus colour while the grid has the focus, a quiet grey while
    // it has not; the text stays black on both. Without the focus colour change the palette's
    // highlight serves.
    int colorOnFocus() const { return m_colorOnFocus; }
    void setColorOnFocus(int rgb);
    bool focusColorChange() const { return m_focusColorChange; }
    void setFocusColorChange(bool on);
    QColor SelectionColor() const;
    // Gives a selected cell's option the selection colours (the cell painter calls it before
    // OnApplyCellAttr).
    void ShowSelection(QStyleOptionViewItem &option) const;
    static constexpr int kUnfocusedRow = 0xD4D8DE;
    // Whether the user's width changes are recorded.
    bool SetColWidthChange = true;
    // Raised for every cell before it is drawn; windows colour cells through it.
    std::function<void(const QModelIndex &index, const QString &fieldName, QStyleOptionViewItem &option)>
        OnApplyCellAttr;

    // ---- layout store, given by the owning window ----
    // table: one of the layout tables; formName: the window's layout key (empty: nothing stored);
    // the user defaults to the logged-on one.
    void SetLayoutStore(const QString &table, const QString &formName, bool keepOrder,
                        const QString &userId = QString(), const QString &databaseName = kDatabaseName);
    // A new key (the window's category changed); changes made under the old key are still
    // written under the old one.
    void SetFormName(const QString &formName);
    // Applied at once when the query is open (the stored layout is read again), else on opening.
    // Without a description of its own (an empty one) the grid follows its query's descriptions.
    void SetColumnDescription(const TFieldsDataArray &fields);
    TGridLayout &Layout() { return m_layout; }

    // Applies the description and the stored layout (opening the query does it too). A call while
    // the layout stands applied only clears that mark. While the description and key stay the
    // same, a reapplication shows the columns as the user left them instead of reading again.
    void ApplyLayout();
    bool LayoutApplied() const { return m_applied; }
    // Writes changed widths and orders and forgets them (the window calls it when it closes).
    void SaveLayout();
    // "恢复默认显示": asks, deletes this user's layout of the window and grid.
    bool RestoreDefaultLayout();
    // Deletes every user's layout of the window and grid (the column definitions changed).
    void ResetLayoutForAll();
    // "显示隐藏字段": deletes this user's layout of the window and grid and shows the columns as
    // described at once.
    void DeleteHiddenFields();

    // ---- columns and footers ----
    // Field name of a model column (empty when unknown) and the column of a field (-1).
    QString FieldNameAt(int column) const;
    int ColumnOf(const QString &fieldName) const;
    // The widths a column gets from its description: characters × the width of a digit.
    int CharsToPixels(int chars) const;
    // Reads sums and counts again.
    void RefreshFooters();
    // The footer text shown under a column, and whether the footer row is shown at all.
    QString FooterText(const QString &fieldName) const;
    bool HasFooters() const;

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void updateGeometries() override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;

private:
    QList<TGridLayout::Column> currentColumns() const;
    void showColumns(const QList<TGridLayout::Column> &columns);
    int defaultWidth(const TFieldsData *description) const;
    void recordColumns();
    void followQueryRow(int row);
    bool sameColumnsAsShown() const;
    void useDescription(const TFieldsDataArray &fields);

    QPointer<TKXQuery> m_query;
    QList<QMetaObject::Connection> m_queryConnections;
    TGridLayout m_layout;
    TKXGridFooter *m_footer;
    // Widths of hidden columns, which the header reports as 0.
    QHash<QString, int> m_hiddenWidths;
    // The columns as last shown, shown again when the query is reopened with the same fields.
    QList<TGridLayout::Column> m_shown;
    bool m_applied = false;
    // The window gave the columns a description; else the query's field descriptions serve.
    bool m_ownDescription = false;
    // The description, key or query changed since the layout was last read.
    bool m_needsLoad = true;
    bool m_applying = false;
    bool m_followingQuery = false;
    int m_colorOnFocus;
    bool m_focusColorChange = true;

    friend class TKXGridFooter;
};
