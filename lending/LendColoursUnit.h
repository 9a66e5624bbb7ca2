#pragma once
// The colours of a lending row (open-ended, overdue) in any grid that lists lendings.
class QStyleOptionViewItem;
class TKXQuery;

// Sets the cell's colours from the row's return and due dates.
void PaintLendState(const TKXQuery &query, int row, QStyleOptionViewItem &option);
