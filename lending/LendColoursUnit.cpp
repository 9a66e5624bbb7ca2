/*
 * Colours one grid cell of a lending row. Lending::StateOf takes the row's return date, its due
 * date and the working date and gives the lending's state. Lending::CellColours turns that state
 * and the cell's selection into a background brush and text colours. A state without colours
 * leaves the option untouched.
 */
#include "lending/LendColoursUnit.h"

#include "data/KXQueryUnit.h"
#include "data/SessionUnit.h"
#include "lending/LendLogic.h"

#include <QStyleOptionViewItem>

void PaintLendState(const TKXQuery &query, int row, QStyleOptionViewItem &option)
{
    const Lending::TLendState state =
        Lending::StateOf(TKXQuery::VariantText(query.ValueAt(row, QStringLiteral("RETURN_DATE"))),
                         TKXQuery::VariantText(query.ValueAt(row, QStringLiteral("RETURN_LIMIT_DATE"))), WorkDate);
    const Lending::TCellColours colours = Lending::CellColours(state, option.state.testFlag(QStyle::State_Selected));
    if (colours.HasBackground)
        option.backgroundBrush = QColor::fromRgb(QRgb(colours.Background));
    if (colours.HasText) {
        option.palette.setColor(QPalette::Text, QColor::fromRgb(QRgb(colours.Text)));
        // HighlightedText is set too, so the deep text colour also applies where the view draws a
        // selected cell's text in that role.
        option.palette.setColor(QPalette::HighlightedText, QColor::fromRgb(QRgb(colours.Text)));
    }
}
