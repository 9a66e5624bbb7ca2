#pragma once
// Barcode cells: a cell's text as Code 128 bars or a QR or Data Matrix symbol (libzint), drawn
// as filled rectangles so that print and PDF get vectors at any resolution.
#include "printing/ReportTemplateLogic.h"

#include <QList>
#include <QPainterPath>
#include <QRectF>

class QPainter;

namespace Barcode {

// The kinds the designer offers, with their names; bcNone is the text cell.
struct TKindName {
    int Kind;
    QString Name;
};
const QList<TKindName> &Kinds();

// A symbol in its own units (one module or bar width is 1), its quiet zones included.
struct TSymbol {
    QPainterPath Dark;
    QSizeF Size;
    // The text printed under 1-D bars; empty for 2-D symbols.
    QString Readable;
    QRectF ReadableBox; // where that text stands, in the symbol's units
    bool IsValid() const { return !Size.isEmpty(); }
};
// Empty (not valid) when the text cannot be encoded in that kind (a Chinese character in
// Code 128, an empty text).
TSymbol Encode(int kind, const QString &text);

// Draws the cell's text as its barcode inside box, centred; 1-D bars fill the box's height,
// 2-D symbols keep their square modules. False when the text cannot be encoded.
bool Draw(QPainter &painter, const QRectF &box, int kind, const QString &text, const QFont &font);

} // namespace Barcode
