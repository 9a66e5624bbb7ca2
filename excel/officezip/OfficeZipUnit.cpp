/*
 * Opens an office package from a file or from memory and reads its parts by name, with a size
 * bound on each read. Relations parts are parsed into id, type and resolved-target triples. A
 * caller can start from a relations part, look a target up by id or by type, then read that target
 * with ReadPart. Workbook text comes from shared-strings parts, where RichText gathers an item's
 * text runs and leaves out phonetic guides. XML errors reach the caller's why through XmlFailure.
 */
#include "excel/officezip/OfficeZipUnit.h"

#include <QFile>
#include <QXmlStreamReader>

namespace OfficeZip {

TZip Open(const QString &fileName)
{
    int error = 0;
    // Every open failure, a file that is no zip archive included, gives a null TZip; the libzip
    // error code is dropped.
    return TZip(zip_open(QFile::encodeName(fileName).constData(), ZIP_RDONLY, &error));
}

TZip OpenBytes(const QByteArray &bytes)
{
    zip_error_t error;
    zip_error_init(&error);
    // With freep 0, libzip reads straight from bytes and does not take them over.
    zip_source_t *source = zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &error);
    zip_t *zip = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
    // On success the archive owns the source and frees it with itself; only a failed open leaves
    // the source to be freed here.
    if (source && !zip)
        zip_source_free(source);
    zip_error_fini(&error);
    return TZip(zip);
}

bool HasPart(zip_t *zip, const QString &name)
{
    // ZIP_FL_NOCASE makes the lookup ignore case, so "xl/Workbook.xml" finds "xl/workbook.xml";
    // ReadPart matches the same way.
    return zip_name_locate(zip, name.toUtf8().constData(), ZIP_FL_NOCASE) >= 0;
}

bool ReadPart(zip_t *zip, const QString &name, QByteArray *out, QString *why, qint64 maxSize)
{
    const zip_int64_t index = zip_name_locate(zip, name.toUtf8().constData(), ZIP_FL_NOCASE);
    if (index < 0) {
        *why = QStringLiteral("missing part ") + name;
        return false;
    }
    zip_file_t *file = zip_fopen_index(zip, zip_uint64_t(index), 0);
    if (!file) {
        *why = QStringLiteral("cannot open part ") + name;
        return false;
    }
    out->clear();
    // Reads 64 KiB at a time. The bound is checked before each append, so out never exceeds
    // maxSize, and a part of exactly maxSize bytes still passes. On failure out keeps the bytes
    // read so far.
    char buffer[1 << 16];
    bool ok = true;
    for (;;) {
        const zip_int64_t n = zip_fread(file, buffer, sizeof buffer);
        if (n < 0) {
            *why = QStringLiteral("damaged part ") + name;
            ok = false;
            break;
        }
        if (n == 0)
            break;
        if (out->size() + n > maxSize) {
            *why = QStringLiteral("part too large ") + name;
            ok = false;
            break;
        }
        out->append(buffer, qsizetype(n));
    }
    // Reached on every path after a successful open, the damaged and too-large ones included.
    zip_fclose(file);
    return ok;
}

QStringList PartNames(zip_t *zip)
{
    QStringList names;
    const zip_int64_t count = zip_get_num_entries(zip, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        if (const char *name = zip_get_name(zip, zip_uint64_t(i), 0))
            names << QString::fromUtf8(name);
    }
    return names;
}

QString ResolveTarget(const QString &folder, const QString &target)
{
    // With folder "xl/drawings/", "../media/a.png" gives "xl/media/a.png"; "/xl/styles.xml" gives
    // "xl/styles.xml". A ".." above the root is dropped, and empty or "." pieces vanish.
    QString path = target.startsWith(u'/') ? target.mid(1) : folder + target;
    QStringList parts;
    for (const QString &piece : path.split(u'/')) {
        if (piece == u"..") {
            if (!parts.isEmpty())
                parts.removeLast();
        } else if (!piece.isEmpty() && piece != u".") {
            parts << piece;
        }
    }
    return parts.join(u'/');
}

QString TRelations::Target(const QString &id) const
{
    // The first relation with the id wins.
    for (const TRelation &r : list) {
        if (r.id == id)
            return r.target;
    }
    return {};
}

QString TRelations::OfType(QStringView typeSuffix) const
{
    QString target;
    for (const TRelation &r : list) {
        // Later matches overwrite target, so the last one wins; the result is empty when none
        // match.
        if (QStringView(r.type).endsWith(typeSuffix))
            target = r.target;
    }
    return target;
}

bool ReadRelations(zip_t *zip, const QString &relsPart, const QString &folder, TRelations *out, QString *why)
{
    QByteArray rels;
    if (!ReadPart(zip, relsPart, &rels, why))
        return false;
    QXmlStreamReader xml(rels);
    while (!xml.atEnd()) {
        // Only Relationship start elements are used; the root and everything else are skipped.
        if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != u"Relationship")
            continue;
        const QXmlStreamAttributes a = xml.attributes();
        // Appends, so whatever out->list held before stays in front.
        out->list << TRelation{a.value(QStringLiteral("Id")).toString(), a.value(QStringLiteral("Type")).toString(),
                               ResolveTarget(folder, a.value(QStringLiteral("Target")).toString())};
    }
    // XmlFailure always returns false, so this is true only without a parse error and otherwise
    // fills why.
    return !xml.hasError() || XmlFailure(xml, QStringLiteral("relations"), why);
}

QStringView LocalName(const QXmlStreamReader &xml)
{
    const QStringView name = xml.qualifiedName();
    const qsizetype colon = name.lastIndexOf(u':');
    // "x:si" gives "si"; a name without a colon comes back whole.
    return colon < 0 ? name : name.mid(colon + 1);
}

QString RichText(QXmlStreamReader &xml)
{
    // Called at the item's start element; its local name marks the end element where reading
    // stops.
    const QString endName = LocalName(xml).toString();
    QString text;
    // Counts open rPh elements, so a t inside a phonetic guide, at any depth, is left out.
    int phonetic = 0;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            if (LocalName(xml) == u"rPh")
                ++phonetic;
            else if (LocalName(xml) == u"t" && phonetic == 0)
                text += xml.readElementText(QXmlStreamReader::IncludeChildElements);
        } else if (token == QXmlStreamReader::EndElement) {
            if (LocalName(xml) == u"rPh")
                --phonetic;
            else if (LocalName(xml) == endName)
                break;
        }
    }
    return text;
}

bool ReadSharedStrings(const QByteArray &data, QStringList *strings, QString *why)
{
    if (data.isEmpty())
        return true; // no cell may then refer to one
    QXmlStreamReader xml(data);
    while (!xml.atEnd()) {
        // One string per si, so a cell's shared-string index equals the item's position in the
        // part.
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"si")
            strings->append(RichText(xml));
    }
    return !xml.hasError() || XmlFailure(xml, QStringLiteral("shared strings"), why);
}

bool XmlFailure(const QXmlStreamReader &xml, const QString &part, QString *why)
{
    *why = part + QStringLiteral(": ") + xml.errorString();
    return false;
}

} // namespace OfficeZip
