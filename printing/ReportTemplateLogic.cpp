/*
 * Supplies the template's unit conversions and bookkeeping. Millimetres convert to template pixels
 * with separate horizontal and vertical scales, and the 60-byte font record is encoded and
 * decoded. The margin and paper setters keep the millimetre and pixel fields in step, and cells
 * are looked up by id. Ids come from a counter in each template, and Find scans lines and cells in
 * order, so the cost of a lookup grows with the number of cells.
 */
#include "printing/ReportTemplateLogic.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstring>

// Example: 1 << 30 becomes kMaxPosition (536870912), and -(1 << 30) becomes -kMaxPosition.
int ClampPosition(qint64 value) { return int(std::clamp<qint64>(value, -kMaxPosition, kMaxPosition)); }

// Rounded to the nearest pixel: A4's 210 mm gives 757.99995, which rounds to 758, and its 297 mm
// down gives MmToPixelsY 1036.99999, which rounds to 1037.
int MmToPixelsX(double mm) { return int(std::lround(mm * kPixelsPerMmX)); }
int MmToPixelsY(double mm) { return int(std::lround(mm * kPixelsPerMmY)); }
double PixelsToMmX(int pixels) { return pixels / kPixelsPerMmX; }
double PixelsToMmY(int pixels) { return pixels / kPixelsPerMmY; }

// Font heights are kept for a 96-dots-per-inch screen.
int TFontRecord::PointSize() const { return int(std::lround(std::abs(Height) * 72.0 / 96.0)); }

// Stored negative; 12 points gives 12 × 96 / 72 = 16, so Height = -16, and PointSize turns -16
// back into 12.
void TFontRecord::SetPointSize(int points) { Height = -int(std::lround(points * 96.0 / 72.0)); }

QByteArray TFontRecord::ToBytes() const
{
    // The buffer starts zero-filled, so the face-name bytes after the name are already the NUL
    // padding.
    QByteArray out(kSize, '\0');
    char *p = out.data();
    for (qint32 v : {Height, Width, Escapement, Orientation, Weight}) {
        qToLittleEndian(v, p);
        p += 4;
    }
    for (quint8 b : {Italic, Underline, StrikeOut, CharSet, OutPrecision, ClipPrecision, Quality, PitchAndFamily})
        *p++ = char(b);
    QStringEncoder gbk("GBK");
    QByteArray face = gbk.encode(FaceName);
    // The name keeps its terminating zero inside the 32 bytes; a name cut there must not end
    // in half a character.
    if (face.size() > 31) {
        face.truncate(31);
        // Bytes are chopped until the decoded prefix has no replacement character, so a two-byte
        // character split by the cut loses its lead byte.
        while (!face.isEmpty() && QString(QStringDecoder("GBK").decode(face)).contains(QChar::ReplacementCharacter))
            face.chop(1);
    }
    // At most 31 bytes are copied, which keeps the last of the 32 bytes zero.
    std::memcpy(p, face.constData(), size_t(face.size()));
    return out;
}

// Reads fields in the same order ToBytes writes them.
TFontRecord TFontRecord::FromBytes(const char *bytes)
{
    TFontRecord f;
    const char *p = bytes;
    qint32 *ints[] = {&f.Height, &f.Width, &f.Escapement, &f.Orientation, &f.Weight};
    for (qint32 *v : ints) {
        *v = qFromLittleEndian<qint32>(p);
        p += 4;
    }
    quint8 *flags[] = {&f.Italic, &f.Underline, &f.StrikeOut, &f.CharSet,
                       &f.OutPrecision, &f.ClipPrecision, &f.Quality, &f.PitchAndFamily};
    for (quint8 *b : flags)
        *b = quint8(*p++);
    // qstrnlen stops at 32, so a name that fills every byte without a NUL is still read inside the
    // record.
    const QByteArray face(p, int(qstrnlen(p, 32)));
    f.FaceName = QStringDecoder("GBK").decode(face);
    return f;
}

void TReportTemplate::SetMarginsMm(int left, int top, int right, int bottom)
{
    MarginMm[0] = left;
    MarginMm[1] = top;
    MarginMm[2] = right;
    MarginMm[3] = bottom;
    // Pixel margins follow from the millimetres: left 20 mm gives 72.19, which rounds to 72, and
    // top 20 mm gives 69.83, which rounds to 70, matching the defaults.
    MarginPx[0] = MmToPixelsX(left);
    MarginPx[1] = MmToPixelsY(top);
    MarginPx[2] = MmToPixelsX(right);
    MarginPx[3] = MmToPixelsY(bottom);
}

const QList<TStandardPaper> &StandardPapers()
{
    static const QList<TStandardPaper> papers = {
        {9, QStringLiteral("A4 (210 x 297 毫米)"), 2100, 2970},   {8, QStringLiteral("A3 (297 x 420 毫米)"), 2970, 4200},
        {11, QStringLiteral("A5 (148 x 210 毫米)"), 1480, 2100},  {13, QStringLiteral("B5 (182 x 257 毫米)"), 1820, 2570},
        {1, QStringLiteral("Letter (216 x 279 毫米)"), 2159, 2794}, {5, QStringLiteral("Legal (216 x 356 毫米)"), 2159, 3556},
    };
    return papers;
}

void TReportTemplate::SetPaper(int code, int orientation, int width, int length)
{
    // A standard code overrides the width and length given. Any other code, such as kCustomPaper,
    // keeps them.
    for (const TStandardPaper &paper : StandardPapers()) {
        if (paper.Code == code) {
            width = paper.Width;
            length = paper.Length;
        }
    }
    PaperSize = code;
    // Any orientation other than 2 counts as portrait.
    Orientation = orientation == 2 ? 2 : 1;
    PaperWidth = width;
    PaperLength = length;
    // Landscape swaps the axes: A4 landscape gives across = 297 mm, which becomes 1072 pixels, and
    // down = 210 mm, which becomes 733 pixels.
    const double across = (Orientation == 2 ? length : width) / 10.0;
    const double down = (Orientation == 2 ? width : length) / 10.0;
    PageWidth = MmToPixelsX(across);
    PageHeight = MmToPixelsY(down);
}

// Pre-increment: the first id is 1, so 0 is never handed out and can mean "no owner".
int TReportTemplate::NewId() { return ++m_lastId; }

TCellPos TReportTemplate::Find(int id) const
{
    for (int l = 0; l < Lines.size(); ++l) {
        const QList<TReportCell> &cells = Lines[l].Cells;
        for (int c = 0; c < cells.size(); ++c) {
            if (cells[c].Id == id)
                return {l, c};
        }
    }
    // (-1, -1), which IsValid rejects, when no cell has the id.
    return {};
}

TReportCell *TReportTemplate::Cell(int id)
{
    const TCellPos pos = Find(id);
    // The pointer points into Lines and is no longer valid once a line or cell list is changed.
    return pos.IsValid() ? &Lines[pos.Line].Cells[pos.Cell] : nullptr;
}

const TReportCell *TReportTemplate::Cell(int id) const
{
    const TCellPos pos = Find(id);
    return pos.IsValid() ? &Lines[pos.Line].Cells[pos.Cell] : nullptr;
}
