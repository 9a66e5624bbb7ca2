#pragma once
// The parts of an office package (.xlsx, .docx, .pptx, .odt, .ods): a zip archive of XML parts
// that lead to one another by relations. Shared by the workbook reader and the reader of
// document text. The package is not trusted: every part is read with a size bound.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <memory>
#include <zip.h>

class QXmlStreamReader;

namespace OfficeZip {

// No part a clerk's document holds comes near this; a zip bomb stops here.
inline constexpr qint64 kMaxPartSize = 1024LL * 1024 * 1024;

struct TZipCloser {
    void operator()(zip_t *zip) const { zip_discard(zip); }
};
using TZip = std::unique_ptr<zip_t, TZipCloser>;

// The package in a file, or in bytes that must outlive it; null when it is no zip archive.
TZip Open(const QString &fileName);
TZip OpenBytes(const QByteArray &bytes);

bool HasPart(zip_t *zip, const QString &name);
// A part's bytes; false when it is missing, damaged or larger than maxSize.
bool ReadPart(zip_t *zip, const QString &name, QByteArray *out, QString *why, qint64 maxSize = kMaxPartSize);
// The names of the parts, in the archive's order.
QStringList PartNames(zip_t *zip);

// A relation's target as a package path: relative to folder (the folder of the part holding the
// relations, ending in '/'), or absolute from the package root.
QString ResolveTarget(const QString &folder, const QString &target);
// The relations of a relations part, their targets resolved against folder.
struct TRelation {
    QString id;
    QString type;
    QString target;
};
struct TRelations {
    QList<TRelation> list;
    // The target of the relation id; empty when there is none.
    QString Target(const QString &id) const;
    // The target of the last relation whose type ends in typeSuffix ("/sharedStrings").
    QString OfType(QStringView typeSuffix) const;
};
bool ReadRelations(zip_t *zip, const QString &relsPart, const QString &folder, TRelations *out, QString *why);

// An element's name without its namespace prefix (parts are parsed without namespaces).
QStringView LocalName(const QXmlStreamReader &xml);
// The text of an <si> or <is> element of a workbook: its <t> and its runs' <t>, without the
// phonetic guides.
QString RichText(QXmlStreamReader &xml);
// A workbook's shared strings, in order.
bool ReadSharedStrings(const QByteArray &data, QStringList *strings, QString *why);
// why gets the part's name and the parser's error.
bool XmlFailure(const QXmlStreamReader &xml, const QString &part, QString *why);

} // namespace OfficeZip
