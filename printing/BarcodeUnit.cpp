/*
 * Turns a kind and text into a vector symbol with zint, caches it, and paints it scaled into a box
 * with its readable text. EncodeNow keeps the dark rectangles as one path plus the last text line
 * and its box, all in zint's own units; Draw scales them to the box, centres them and maps the
 * text box with the same scale. A kind without a symbology, or empty text, gives a default
 * TSymbol.
 */
#include "printing/BarcodeUnit.h"

#include <QFont>
#include <QHash>
#include <QPainter>
#include <zint.h>

#include <memory>

namespace Barcode {

namespace {

int Symbology(int kind)
{
    switch (kind) {
    case bcCode128: return BARCODE_CODE128;
    case bcQrCode: return BARCODE_QRCODE;
    case bcDataMatrix: return BARCODE_DATAMATRIX;
    // bcNone and any unknown kind give 0, which EncodeNow takes as nothing to encode.
    default: return 0;
    }
}

struct TZintDeleter {
    void operator()(zint_symbol *symbol) const { ZBarcode_Delete(symbol); }
};

TSymbol EncodeNow(int kind, const QString &text)
{
    TSymbol out;
    const int symbology = Symbology(kind);
    const QByteArray data = text.toUtf8();
    if (!symbology || data.isEmpty())
        return out;
    std::unique_ptr<zint_symbol, TZintDeleter> symbol(ZBarcode_Create());
    if (!symbol)
        return out;
    symbol->symbology = symbology;
    // The bytes passed are UTF-8, so zint reads them as Unicode.
    symbol->input_mode = UNICODE_MODE;
    // The quiet zones the standards ask for: a scanner finds the symbol by them.
    symbol->output_options |= BARCODE_QUIET_ZONES;
    symbol->show_hrt = kind == bcCode128 ? 1 : 0;
    const int error = ZBarcode_Encode_and_Buffer_Vector(symbol.get(), reinterpret_cast<const unsigned char *>(data.constData()),
                                                        int(data.size()), 0);
    // Warnings below ZINT_ERROR still give a usable symbol; only errors or a missing vector give
    // up.
    if (error >= ZINT_ERROR || !symbol->vector)
        return out;
    const zint_vector &vector = *symbol->vector;
    // WindingFill keeps overlapping rectangles solid when the path is filled.
    out.Dark.setFillRule(Qt::WindingFill);
    for (const zint_vector_rect *r = vector.rectangles; r; r = r->next) {
        // Only dark modules: a colour other than the foreground marks a light one.
        if (r->colour == -1 || r->colour == 7)
            out.Dark.addRect(QRectF(r->x, r->y, r->width, r->height));
    }
    for (const zint_vector_string *s = vector.strings; s; s = s->next) {
        // A later string overwrites an earlier one, so only the last is kept.
        out.Readable = QString::fromUtf8(reinterpret_cast<const char *>(s->text), s->length);
        // y is the text's baseline; the box runs from a font size above it to the symbol's foot.
        out.ReadableBox = QRectF(0, s->y - s->fsize, vector.width, vector.height - (s->y - s->fsize));
    }
    out.Size = QSizeF(vector.width, vector.height);
    return out;
}

} // namespace

const QList<TKindName> &Kinds()
{
    static const QList<TKindName> kinds{{bcNone, QStringLiteral("文字")},
                                        {bcCode128, QStringLiteral("Code 128 条码")},
                                        {bcQrCode, QStringLiteral("QR 二维码")},
                                        {bcDataMatrix, QStringLiteral("Data Matrix 二维码")}};
    return kinds;
}

TSymbol Encode(int kind, const QString &text)
{
    // A sheet of labels draws few distinct texts many times over on screen.
    static QHash<QString, TSymbol> cache;
    const QString key = QString::number(kind) + u'|' + text;
    // Failed encodings are cached as well; kind 2 with text AB gives the key "2|AB".
    if (const auto found = cache.constFind(key); found != cache.constEnd())
        return found.value();
    TSymbol symbol = EncodeNow(kind, text);
    // Emptied whole once past 2000 entries, which bounds memory without tracking use.
    if (cache.size() > 2000)
        cache.clear();
    cache.insert(key, symbol);
    return symbol;
}

bool Draw(QPainter &painter, const QRectF &box, int kind, const QString &text, const QFont &font)
{
    const TSymbol symbol = Encode(kind, text);
    if (!symbol.IsValid() || box.isEmpty())
        return false;
    double sx = box.width() / symbol.Size.width();
    double sy = box.height() / symbol.Size.height();
    // Square modules for 2-D symbols; 1-D bars may stretch down.
    if (kind != bcCode128)
        sx = sy = qMin(sx, sy);
    else
        sy = qMin(sy, sx * 0.8 * symbol.Size.width() / symbol.Size.height());
    // Worked: a 100×20 Code 128 symbol in a 200×300 box gives sx 2, sy min(15, 2×0.8×100/20 = 8) =
    // 8, drawn 200×160; a 20×20 2-D symbol in 200×100 gives both 5, drawn 100×100.
    const QSizeF size(symbol.Size.width() * sx, symbol.Size.height() * sy);
    // Centred on both axes; the unused margin splits evenly on each side.
    const QPointF origin(box.left() + (box.width() - size.width()) / 2, box.top() + (box.height() - size.height()) / 2);
    painter.save();
    painter.translate(origin);
    painter.scale(sx, sy);
    painter.fillPath(symbol.Dark, Qt::black);
    painter.restore();
    if (!symbol.Readable.isEmpty()) {
        const QRectF textBox(origin.x() + symbol.ReadableBox.left() * sx, origin.y() + symbol.ReadableBox.top() * sy,
                             symbol.ReadableBox.width() * sx, symbol.ReadableBox.height() * sy);
        QFont readable = font;
        // The font fills 90% of the scaled text box, at least one pixel: a box 20 pixels high
        // gives 18.
        readable.setPixelSize(qMax(1, int(textBox.height() * 0.9)));
        painter.save();
        painter.setFont(readable);
        painter.setPen(Qt::black);
        painter.drawText(textBox, Qt::AlignHCenter | Qt::AlignBottom, symbol.Readable);
        painter.restore();
    }
    return true;
}

} // namespace Barcode
