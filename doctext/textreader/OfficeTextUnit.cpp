// The text of office packages: Word documents (pages where the writing program last broke them,
// and at page breaks), workbooks (a sheet a page), presentations (a slide a page) and their ODF
// counterparts. Each part is read with a size bound and parsed as a stream.
#include "doctext/textreader/TextReaderPrivate.h"
#include "excel/officezip/OfficeZipUnit.h"

#include <QXmlStreamReader>

namespace TextExtract::Detail {

using DocText::TEnd;
using DocText::TKind;
using OfficeZip::LocalName;

namespace {

// A part of text of a document is never near this.
constexpr qint64 kMaxTextPart = 256LL * 1024 * 1024;

// The text of the page being read, and the pages before it handed on.
class TPageBuilder {
public:
    explicit TPageBuilder(TPages &pages) : m_pages(pages) {}
    void Add(QStringView text) { m_text += text; }
    void Add(QChar c) { m_text += c; }
    // The page ends here, unless nothing was written on it since the last break (a break that
    // follows a break is the same one).
    bool Break()
    {
        if (m_text.trimmed().isEmpty())
            return true;
        return Flush();
    }
    // The page ends here in any case: sheets and slides are pages, empty or not.
    bool Next() { return Flush(); }
    // Hands on the last page only if it has text; an empty tail adds nothing and reports true.
    bool Finish() { return m_text.trimmed().isEmpty() || Flush(); }
    bool Stopped() const { return m_pages.Stopped(); }

private:
    bool Flush()
    {
        // Pages are numbered from 1, and the number rises only when a page is handed on, so
        // skipped empty breaks leave no gaps. TPages' answer decides whether reading goes on.
        const bool more = m_pages.Add(m_number, false, m_text);
        ++m_number;
        m_text.clear();
        return more;
    }

    TPages &m_pages;
    QString m_text;
    int m_number = 1;
};

bool ReadTextPart(zip_t *zip, const QString &name, QByteArray *data)
{
    QString why;
    // Each part is read up to 256 MiB; the failure reason is not used.
    return OfficeZip::ReadPart(zip, name, data, &why, kMaxTextPart);
}

TEnd Ended(const QXmlStreamReader &xml, const TPageBuilder &page)
{
    // A stop asked for by the page receiver is a normal end, even if the parser stopped with an
    // error.
    if (page.Stopped())
        return TEnd::Read;
    // A premature end is a cut file; what came before it is kept.
    return xml.hasError() && xml.error() != QXmlStreamReader::PrematureEndOfDocumentError ? TEnd::Damaged : TEnd::Read;
}

TEnd ReadDocx(zip_t *zip, TPages &pages)
{
    QByteArray data;
    if (!ReadTextPart(zip, QStringLiteral("word/document.xml"), &data))
        return TEnd::Damaged;
    QXmlStreamReader xml(data);
    TPageBuilder page(pages);
    while (!xml.atEnd() && !page.Stopped()) {
        const auto token = xml.readNext();
        const QStringView name = LocalName(xml);
        // Each paragraph's end becomes a line end.
        if (token == QXmlStreamReader::EndElement) {
            if (name == u"p")
                page.Add(u'\n');
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        if (name == u"t") {
            page.Add(xml.readElementText(QXmlStreamReader::SkipChildElements));
        } else if (name == u"delText" || name == u"instrText") {
            xml.skipCurrentElement();
        } else if (name == u"tab") {
            page.Add(u'\t');
        } else if (name == u"br") {
            // Only a break whose w:type is page ends a page; other breaks become line ends. The
            // attribute is matched by its qualified name w:type.
            if (xml.attributes().value(QStringLiteral("w:type")) == u"page") {
                if (!page.Break())
                    break;
            } else {
                page.Add(u'\n');
            }
        } else if (name == u"cr") {
            page.Add(u'\n');
        } else if (name == u"lastRenderedPageBreak") {
            // A rendered break followed by an explicit page break makes one page, since Break
            // ignores a page with no text yet.
            if (!page.Break())
                break;
        }
    }
    // The end is judged before Finish, so a stop caused by the last page does not hide a parse
    // error.
    const TEnd end = Ended(xml, page);
    page.Finish();
    return end;
}

// The parts named in order by a list part (workbook sheets, presentation slides) through its
// relations.
QStringList OrderedParts(zip_t *zip, const QString &listPart, const QString &folder, QStringView element, bool *ok)
{
    QByteArray data;
    *ok = ReadTextPart(zip, listPart, &data);
    if (!*ok)
        return {};
    QStringList ids;
    QXmlStreamReader xml(data);
    // Collects, in document order, every r:id attribute on elements named element, e.g. the sheets
    // listed in workbook.xml.
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement || LocalName(xml) != element)
            continue;
        for (const QXmlStreamAttribute &a : xml.attributes()) {
            if (a.name() == u"id" && a.prefix() == u"r")
                ids << a.value().toString();
        }
    }
    OfficeZip::TRelations rels;
    QString why;
    // For xl/workbook.xml and folder xl/ this gives xl/_rels/workbook.xml.rels.
    const QString relsPart = folder + QStringLiteral("_rels/") + listPart.mid(folder.size()) + QStringLiteral(".rels");
    *ok = !xml.hasError() && OfficeZip::ReadRelations(zip, relsPart, folder, &rels, &why);
    QStringList parts;
    for (const QString &id : std::as_const(ids)) {
        const QString target = rels.Target(id);
        // Ids with no relation target are dropped, so the list may be shorter than the ids.
        if (!target.isEmpty())
            parts << target;
    }
    return parts;
}

TEnd ReadXlsx(zip_t *zip, TPages &pages)
{
    bool ok = false;
    const QStringList sheets = OrderedParts(zip, QStringLiteral("xl/workbook.xml"), QStringLiteral("xl/"), u"sheet", &ok);
    if (!ok)
        return TEnd::Damaged;
    OfficeZip::TRelations rels;
    QString why;
    // Read only to find the shared-strings part; when it fails, rels stays empty and the default
    // xl/sharedStrings.xml is used.
    OfficeZip::ReadRelations(zip, QStringLiteral("xl/_rels/workbook.xml.rels"), QStringLiteral("xl/"), &rels, &why);
    const QString stringsPart = rels.OfType(u"/sharedStrings").isEmpty() ? QStringLiteral("xl/sharedStrings.xml")
                                                                          : rels.OfType(u"/sharedStrings");
    QStringList strings;
    QByteArray data;
    // A missing shared-strings part is allowed and leaves strings empty; one that exists but
    // cannot be read or parsed makes the file damaged.
    if (OfficeZip::HasPart(zip, stringsPart)
        && (!ReadTextPart(zip, stringsPart, &data) || !OfficeZip::ReadSharedStrings(data, &strings, &why)))
        return TEnd::Damaged;
    TPageBuilder page(pages);
    for (const QString &sheet : sheets) {
        if (!ReadTextPart(zip, sheet, &data))
            return TEnd::Damaged;
        QXmlStreamReader xml(data);
        QString type;
        bool firstCell = true;
        while (!xml.atEnd() && !page.Stopped()) {
            const auto token = xml.readNext();
            const QStringView name = LocalName(xml);
            // A row's end ends its line, and the next cell starts without a tab.
            if (token == QXmlStreamReader::EndElement && name == u"row") {
                page.Add(u'\n');
                firstCell = true;
            }
            if (token != QXmlStreamReader::StartElement)
                continue;
            if (name == u"c") {
                // The cell's t attribute governs its v value; t="s" marks an index into the shared
                // strings.
                type = xml.attributes().value(QStringLiteral("t")).toString();
                if (!firstCell)
                    page.Add(u'\t');
                firstCell = false;
            } else if (name == u"v") {
                const QString value = xml.readElementText(QXmlStreamReader::SkipChildElements);
                if (type == u"s") {
                    bool number = false;
                    const int index = value.toInt(&number);
                    // An index that is not a number or is out of range adds nothing, e.g. index 7
                    // with five shared strings.
                    if (number && index >= 0 && index < strings.size())
                        page.Add(strings.at(index));
                } else {
                    page.Add(value);
                }
            } else if (name == u"is") {
                page.Add(OfficeZip::RichText(xml));
            }
        }
        // A parse error in any sheet makes the whole file damaged, though earlier sheets were
        // already handed on and the current sheet's text is dropped.
        if (xml.hasError() && !page.Stopped())
            return TEnd::Damaged;
        // Every sheet is one page, even an empty one, so page numbers follow the workbook's sheet
        // order.
        if (!page.Next())
            break;
    }
    return TEnd::Read;
}

TEnd ReadPptx(zip_t *zip, TPages &pages)
{
    bool ok = false;
    const QStringList slides =
        OrderedParts(zip, QStringLiteral("ppt/presentation.xml"), QStringLiteral("ppt/"), u"sldId", &ok);
    if (!ok)
        return TEnd::Damaged;
    TPageBuilder page(pages);
    QByteArray data;
    for (const QString &slide : slides) {
        if (!ReadTextPart(zip, slide, &data))
            return TEnd::Damaged;
        QXmlStreamReader xml(data);
        while (!xml.atEnd() && !page.Stopped()) {
            const auto token = xml.readNext();
            // Each paragraph of a slide ends in a line end, and only t elements give text.
            if (token == QXmlStreamReader::EndElement && LocalName(xml) == u"p")
                page.Add(u'\n');
            else if (token == QXmlStreamReader::StartElement && LocalName(xml) == u"t")
                page.Add(xml.readElementText(QXmlStreamReader::SkipChildElements));
        }
        if (xml.hasError() && !page.Stopped())
            return TEnd::Damaged;
        // One page per slide, in the order of the presentation's slide list.
        if (!page.Next())
            break;
    }
    return TEnd::Read;
}

// content.xml of an ODF package: text in paragraphs and headings; a text document's pages end at
// the breaks its writing program left, a spreadsheet's tables and a presentation's pages are pages.
TEnd ReadOdf(zip_t *zip, TKind kind, TPages &pages)
{
    QByteArray data;
    if (!ReadTextPart(zip, QStringLiteral("content.xml"), &data))
        return TEnd::Damaged;
    // Odt pages end at soft page breaks, Ods pages at each table and Odp pages at each page
    // element.
    const QStringView pageElement = kind == TKind::Ods ? u"table" : kind == TKind::Odp ? u"page" : u"soft-page-break";
    QXmlStreamReader xml(data);
    TPageBuilder page(pages);
    int inText = 0; // depth of paragraphs and headings
    bool pageStarted = false;
    bool firstCell = true;
    while (!xml.atEnd() && !page.Stopped()) {
        const auto token = xml.readNext();
        const QStringView name = LocalName(xml);
        // Character data counts only inside a paragraph or heading; inText counts nesting, so text
        // stays included until the outermost one ends.
        if (token == QXmlStreamReader::Characters) {
            if (inText > 0)
                page.Add(xml.text());
        } else if (token == QXmlStreamReader::StartElement) {
            if (name == pageElement) {
                // For Ods and Odp the first page element only marks that a page began; each later
                // one hands on the page before it. With tables A, B and C, pages are handed on at
                // B, at C and at the end.
                const bool more = kind == TKind::Odt ? page.Break() : (!pageStarted || page.Next());
                pageStarted = true;
                if (!more)
                    break;
            } else if (name == u"tracked-changes" || name == u"annotation") {
                // Tracked changes and annotations are skipped whole, keeping their text out of the
                // page.
                xml.skipCurrentElement();
            } else if (name == u"p" || name == u"h") {
                ++inText;
            } else if (name == u"s") {
                page.Add(u' ');
            } else if (name == u"tab") {
                page.Add(u'\t');
            } else if (name == u"line-break") {
                page.Add(u'\n');
            } else if (name == u"table-cell" || name == u"covered-table-cell") {
                // Cells in a row are separated by tabs; the row's end resets this.
                if (!firstCell)
                    page.Add(u'\t');
                firstCell = false;
            }
        } else if (token == QXmlStreamReader::EndElement) {
            if ((name == u"p" || name == u"h") && inText > 0) {
                --inText;
                page.Add(u'\n');
            } else if (name == u"table-row") {
                page.Add(u'\n');
                firstCell = true;
            }
        }
    }
    const TEnd end = Ended(xml, page);
    // Odt keeps a last page only if it has text. Ods and Odp hand on the page begun by their last
    // element, and nothing at all when no such element appeared.
    if (kind == TKind::Odt)
        page.Finish();
    else if (pageStarted && !page.Stopped())
        page.Next();
    return end;
}

} // namespace

TKind OfficeKind(zip_t *zip)
{
    QByteArray mimetype;
    QString why;
    // The mimetype part is read up to 256 bytes and matched by prefix, so
    // application/vnd.oasis.opendocument.text-template also counts as Odt.
    if (OfficeZip::ReadPart(zip, QStringLiteral("mimetype"), &mimetype, &why, 256)) {
        const QByteArray type = mimetype.trimmed();
        if (type.startsWith("application/vnd.oasis.opendocument.text"))
            return TKind::Odt;
        if (type.startsWith("application/vnd.oasis.opendocument.spreadsheet"))
            return TKind::Ods;
        if (type.startsWith("application/vnd.oasis.opendocument.presentation"))
            return TKind::Odp;
    }
    // Without an ODF type, the kind follows from which main part exists, checked in the order Word
    // document, workbook, presentation.
    if (OfficeZip::HasPart(zip, QStringLiteral("word/document.xml")))
        return TKind::Docx;
    if (OfficeZip::HasPart(zip, QStringLiteral("xl/workbook.xml")))
        return TKind::Xlsx;
    if (OfficeZip::HasPart(zip, QStringLiteral("ppt/presentation.xml")))
        return TKind::Pptx;
    return TKind::Unknown;
}

TEnd ReadOffice(zip_t *zip, TKind kind, TPages &pages)
{
    switch (kind) {
    case TKind::Docx:
        return ReadDocx(zip, pages);
    case TKind::Xlsx:
        return ReadXlsx(zip, pages);
    case TKind::Pptx:
        return ReadPptx(zip, pages);
    case TKind::Odt:
    case TKind::Ods:
    case TKind::Odp:
        return ReadOdf(zip, kind, pages);
    default:
        // Any other kind is not an office package these readers handle.
        return TEnd::UnknownKind;
    }
}

} // namespace TextExtract::Detail
