// The program's side of the .xls reader: the frames kxarchive-xls writes to its pipe, which a
// damaged workbook may have turned into anything. They arrive in pieces of any size; the sheet
// (or the refusal) must not depend on where the pieces break.
#include "FuzzSupport.h"

#include "excel/XlsFrameLogic.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    Fuzz::Init(argc, argv);
    return 0;
}

namespace {

QString SheetText(const TSheet &sheet)
{
    QString text = sheet.columns.join(u'|') + (sheet.date1904 ? u'1' : u'0');
    for (int r = 0; r < sheet.rowCount(); ++r) {
        text += u'\n' + QString::number(sheet.sheetRow(r));
        for (int c = 0; c < sheet.cellCount(r); ++c)
            text += u'|' + sheet.text(r, c);
    }
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    TSheet whole;
    QString why;
    const bool ok = Workbook::ParseXlsFrames(bytes, whole, &why);
    Fuzz::Check(ok || !why.isEmpty(), "a refused stream says why");

    // As a pipe hands them over: pieces of 1 to 97 bytes.
    Workbook::TXlsFrameReader reader;
    bool fed = true;
    qsizetype at = 0;
    for (int i = 0; at < bytes.size() && fed; ++i) {
        const qsizetype n = std::min<qsizetype>(1 + (i * 37) % 97, bytes.size() - at);
        fed = reader.Feed(bytes.sliced(at, n));
        at += n;
    }
    TSheet pieces;
    const bool piecesOk = fed && reader.Finish(pieces);
    Fuzz::Check(piecesOk == ok, "the stream is taken or refused whatever its pieces");
    if (ok)
        Fuzz::Check(SheetText(pieces) == SheetText(whole), "the same sheet whatever its pieces");
    return 0;
}
