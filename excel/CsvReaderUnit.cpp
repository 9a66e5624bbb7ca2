// A .csv file as a sheet: comma-separated fields, double quotes around fields that hold commas,
// quotes or line breaks. Text in UTF-8 (with or without a byte-order mark), else GBK, which
// is what spreadsheet programs on Chinese systems write.
#include "excel/WorkbookReaderUnit.h"

#include <QFile>
#include <QStringDecoder>

namespace Workbook {

namespace {

constexpr qint64 kMaxFileSize = 512LL * 1024 * 1024;

// The UTF-8 decoder is stateless, so hasError covers the whole buffer. If any byte is not valid
// UTF-8, the bytes are decoded again as GBK. The result is false when no GBK codec exists or GBK
// also fails.
bool Decode(const QByteArray &bytes, QString *text)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    *text = utf8.decode(bytes);
    if (!utf8.hasError())
        return true;
    QStringDecoder gbk("GBK");
    if (!gbk.isValid())
        return false;
    *text = gbk.decode(bytes);
    return !gbk.hasError();
}

} // namespace

bool ReadCsv(const QString &fileName, TSheet &sheet, QString *why)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        *why = file.errorString();
        return false;
    }
    // The size is checked after opening but before readAll, so a file over 512 MiB is never
    // loaded.
    if (file.size() > kMaxFileSize) {
        *why = QStringLiteral("file too large");
        return false;
    }
    QByteArray bytes = file.readAll();
    // The byte-order mark is dropped before decoding, which keeps U+FEFF out of the first header
    // cell.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    QString text;
    if (!Decode(bytes, &text) || text.contains(QChar(0))) {
        *why = QStringLiteral("not text");
        return false;
    }

    TSheetBuilder builder;
    int row = 1;
    QList<TSheetCell> cells;
    QString field;
    bool quoted = false;
    // Adds the pending field as a text cell. It returns false only once the row holds more than
    // kMaxColumns cells, so exactly kMaxColumns is allowed.
    auto put = [&]() {
        TSheetCell cell;
        cell.text = field;
        cell.kind = TCellKind::Text;
        cells.append(std::move(cell));
        field.clear();
        return cells.size() <= TSheetBuilder::kMaxColumns;
    };
    // Rows are numbered from 1. A builder refusal is reported as a file too large.
    auto endLine = [&]() {
        if (!builder.add(row++, std::move(cells))) {
            *why = QStringLiteral("file too large");
            return false;
        }
        cells = {};
        return true;
    };
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        // Inside quotes a doubled quote gives one quote and a single quote ends the quoting. For
        // example "a""b" gives a"b, and text after the closing quote joins the same field.
        if (quoted) {
            if (c != u'"')
                field += c;
            else if (i + 1 < n && text.at(i + 1) == u'"')
                field += text.at(++i);
            else
                quoted = false;
        } else if (c == u'"') {
            // A quote starts quoting even in the middle of an unquoted field.
            quoted = true;
        } else if (c == u',') {
            if (!put()) {
                *why = QStringLiteral("too many columns");
                return false;
            }
        } else if (c == u'\r' || c == u'\n') {
            // CR LF counts as one line end. Line breaks inside quotes never reach this branch, so
            // they stay in the field.
            if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n')
                ++i;
            put();
            if (!endLine())
                return false;
        } else {
            field += c;
        }
    }
    // A last line without a line break still becomes a row, while a file ending in a break adds no
    // empty row.
    if (!cells.isEmpty() || !field.isEmpty()) {
        put();
        if (!endLine())
            return false;
    }
    sheet = builder.finish(false);
    return true;
}

} // namespace Workbook
