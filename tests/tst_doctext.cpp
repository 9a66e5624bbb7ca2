// The text of attached files: what is read from each kind of file (fixtures the test makes
// itself: PDFs written by Qt, scans and pictures of Chinese text drawn with the Chinese font,
// office files written by the program's workbook writer or by zip and XML writers), the frames of
// the reader program checked as untrusted input, a reader that misbehaves, the queue and the
// indexer (a killed indexer resumes), the hits in the full-text window with their rights, and
// the text leaving with its attachment.
#include "support/TestSupport.h"

#include "bench/support/TextRecall.h"

#include "app/MainFormUnit.h"
#include "controls/SelectItemFormUnit.h"
#include "data/AttachmentFilesUnit.h"
#include "data/DocumentTextIndexUnit.h"
#include "data/DocumentTextUnit.h"
#include "data/EngineMaintenanceUnit.h"
#include "data/EngineUnit.h"
#include "data/FullTextIndexUnit.h"
#include "data/KXFun.h"
#include "data/SchemaUnit.h"
#include "data/SessionUnit.h"
#include "doctext/DocumentIndexFormUnit.h"
#include "doctext/DocumentIndexLogic.h"
#include "doctext/TextFrameLogic.h"
#include "doctext/TextReaderLogic.h"
#include "doctext/textreader/TextExtractUnit.h"
#include "excel/ExcelExportLogic.h"
#include "excel/KXExcelUnit.h"
#include "maintenance/MaintenanceJobLogic.h"
#include "records/ArchiveCascadeLogic.h"
#include "records/AttachmentLogic.h"
#include "records/FullTextHitUnit.h"
#include "records/SelectAttachmentFormUnit.h"
#include "search/FullTextFormUnit.h"
#include "search/FullTextSearchLogic.h"

#include <QAbstractButton>
#include <QBuffer>
#include <QGroupBox>
#include <QPushButton>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringEncoder>
#include <QTableWidget>
#include <QTest>
#include <QXmlStreamWriter>
#include <QtEndian>

#include <QRegularExpression>

#include <csignal>
#include <optional>
#include <zip.h>

using DocText::TEnd;
using DocText::TKind;

namespace {

// Lines of an official letter, as a clerk would scan it.
const QStringList kLetter{QStringLiteral("关于招标项目的审批意见"), QStringLiteral("经研究同意该合同的招标方案"),
                          QStringLiteral("请按规定办理有关手续"), QStringLiteral("档案管理部门负责归档保存"),
                          QStringLiteral("本单位年度工作计划已经批准")};

// Runs one statement on the connection the code under test also uses and stops the whole test run
// through qFatal on failure, printing the statement and the driver's error. Setup can therefore
// never go on silently with a half-built archive.
void Exec(const QString &sql)
{
    QSqlQuery q(Engine::Database());
    if (!q.exec(sql))
        qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
}

// Returns the first column of the first row, or an invalid QVariant when the query fails or
// returns no row. Callers convert with toInt or toString, so a missing row reads as 0 or as an
// empty string; for example, StateOf on a deleted attachment gives "".
QVariant Value(const QString &sql)
{
    QSqlQuery q(Engine::Database());
    return q.exec(sql) && q.next() ? q.value(0) : QVariant();
}

// The size is set in pixels, not points, so text drawn on a QImage has the same height whatever
// the resolution of the screen the tests run on.
QFont ChineseFont(int pixels)
{
    QFont font(QStringLiteral("AR PL UMing CN"));
    font.setPixelSize(pixels);
    return font;
}

// A page of lines drawn in black on white, as a scanner gives it.
QImage TextPicture(const QStringList &lines, int pixels = 40, QSize size = {1400, 900})
{
    // A single grey channel filled white, like the grey output of a scanner, so the OCR input has
    // no colour to deal with.
    QImage image(size, QImage::Format_Grayscale8);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setFont(ChineseFont(pixels));
    p.setPen(Qt::black);
    // The first baseline sits two line heights down, and each next line sits two line heights
    // lower. With the default 40 pixels, the five lines of kLetter land at y = 80, 160, 240, 320
    // and 400, with a left margin of 80, well inside the 900-pixel page.
    int y = pixels * 2;
    for (const QString &line : lines) {
        p.drawText(pixels * 2, y, line);
        y += pixels * 2;
    }
    return image;
}

// Saves the image into memory in the named format ("PNG", "JPEG", "BMP"). If saving fails, the
// result stays empty.
QByteArray Encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// A PDF written by Qt: one page of text lines per entry.
QByteArray TextPdf(const QList<QStringList> &pages)
{
    // The PDF is written into memory: the writer draws into the buffer, so the bytes can be handed
    // to the extractor without a file.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    QPainter p(&writer);
    QFont font(QStringLiteral("AR PL UMing CN"));
    font.setPointSize(14);
    p.setFont(font);
    // Each entry of pages becomes one PDF page. A new page is started before every entry but the
    // first, so {{a, b}, {c}} gives a and b on page 1 and c on page 2.
    for (int i = 0; i < pages.size(); ++i) {
        if (i > 0)
            writer.newPage();
        // Coordinates are in the writer's device units. Lines start 600 units down and are 500
        // units apart, so each line stands apart from the next and is read as a line of its own.
        int y = 600;
        for (const QString &line : pages[i]) {
            p.drawText(600, y, line);
            y += 500;
        }
    }
    // Ending the painter finishes the PDF. Before this call the buffer does not yet hold a
    // complete file.
    p.end();
    return bytes;
}

// A PDF holding only a picture of the text: a scan.
QByteArray ScanPdf(const QStringList &lines)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    // At 150 dots per inch the 1240-pixel-wide scan spans 1240 / 150 ≈ 8.27 inches, the width of
    // the writer's default A4 page.
    writer.setResolution(150);
    QPainter p(&writer);
    // The text is first drawn as pixels and then placed in the PDF as an image. The page has no
    // text layer, so OCR is the only way to its words.
    const QImage scan = TextPicture(lines, 40, {1240, 1000});
    p.drawImage(QRect(QPoint(0, 0), scan.size()), scan);
    p.end();
    return bytes;
}

// A zip package of the given parts.
QByteArray Package(const QList<QPair<QString, QByteArray>> &parts)
{
    // libzip writes to a path, so the package goes into a temporary folder and is read back. The
    // folder is removed when the function returns, after the bytes have been read.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("package.zip"));
    int error = 0;
    zip_t *zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    for (const auto &[name, data] : parts) {
        // With 0 for its last argument, the source does not take the bytes over. libzip reads them
        // only at zip_close, so parts must stay alive until then, which it does for the whole
        // call.
        zip_source_t *source = zip_source_buffer(zip, data.constData(), zip_uint64_t(data.size()), 0);
        // Part names are marked as UTF-8, so names outside ASCII are kept as written.
        zip_file_add(zip, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
    }
    zip_close(zip);
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// An XML part written element by element: write(xml) between the document's start and end.
QByteArray Xml(const std::function<void(QXmlStreamWriter &)> &write)
{
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.writeStartDocument();
    write(xml);
    xml.writeEndDocument();
    return bytes;
}

// A relationships part: one Relationship per pair of id and target, all of the one given type.
QByteArray Relations(const QList<QPair<QString, QString>> &idsAndTargets, const QString &type)
{
    return Xml([&](QXmlStreamWriter &x) {
        x.writeStartElement(QStringLiteral("Relationships"));
        x.writeDefaultNamespace(QStringLiteral("http://schemas.openxmlformats.org/package/2006/relationships"));
        for (const auto &[id, target] : idsAndTargets) {
            x.writeStartElement(QStringLiteral("Relationship"));
            x.writeAttribute(QStringLiteral("Id"), id);
            x.writeAttribute(QStringLiteral("Type"), type);
            x.writeAttribute(QStringLiteral("Target"), target);
            x.writeEndElement();
        }
        x.writeEndElement();
    });
}

// The WordprocessingML namespace, shared by Docx and by the row with a damaged Word document.
const QString kW = QStringLiteral("http://schemas.openxmlformats.org/wordprocessingml/2006/main");

// A Word document: paragraphs; an empty one stands for a page break.
QByteArray Docx(const QStringList &paragraphs)
{
    // Each paragraph is a w:p holding one run. An empty entry gets a page break (w:br with type
    // page) instead of a w:t, so {"甲", "", "乙"} puts 甲 on page 1 and 乙 on page 2. The package
    // holds only word/document.xml.
    const QByteArray document = Xml([&](QXmlStreamWriter &x) {
        x.writeNamespace(kW, QStringLiteral("w"));
        x.writeStartElement(kW, QStringLiteral("document"));
        x.writeStartElement(kW, QStringLiteral("body"));
        for (const QString &text : paragraphs) {
            x.writeStartElement(kW, QStringLiteral("p"));
            x.writeStartElement(kW, QStringLiteral("r"));
            if (text.isEmpty()) {
                x.writeStartElement(kW, QStringLiteral("br"));
                x.writeAttribute(kW, QStringLiteral("type"), QStringLiteral("page"));
                x.writeEndElement();
            } else {
                x.writeTextElement(kW, QStringLiteral("t"), text);
            }
            x.writeEndElement();
            x.writeEndElement();
        }
        x.writeEndElement();
        x.writeEndElement();
    });
    return Package({{QStringLiteral("word/document.xml"), document}});
}

// A presentation of one slide per text.
QByteArray Pptx(const QStringList &slides)
{
    const QString p = QStringLiteral("http://schemas.openxmlformats.org/presentationml/2006/main");
    const QString r = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");
    const QString a = QStringLiteral("http://schemas.openxmlformats.org/drawingml/2006/main");
    QList<QPair<QString, QByteArray>> parts;
    QList<QPair<QString, QString>> rels;
    // Slide i is stored in slide n, with n = count − i. For two slides, rId1 points to
    // slides/slide2.xml, which holds slides[0], and rId2 points to slides/slide1.xml, which holds
    // slides[1].
    for (int i = 0; i < slides.size(); ++i) {
        // Listed last first: the presentation's order counts, not the parts' names.
        const int n = int(slides.size()) - i;
        rels << qMakePair(QStringLiteral("rId") + QString::number(i + 1), QStringLiteral("slides/slide%1.xml").arg(n));
        // Xml runs the lambda at once, so the captured loop index i still has the value of this
        // turn.
        parts << qMakePair(QStringLiteral("ppt/slides/slide%1.xml").arg(n), Xml([&](QXmlStreamWriter &x) {
                               x.writeNamespace(p, QStringLiteral("p"));
                               x.writeNamespace(a, QStringLiteral("a"));
                               x.writeStartElement(p, QStringLiteral("sld"));
                               x.writeStartElement(a, QStringLiteral("p"));
                               x.writeTextElement(a, QStringLiteral("t"), slides[i]);
                               x.writeEndElement();
                               x.writeEndElement();
                           }));
    }
    // The slide id list names rId1, rId2, … in that order. A reader that follows this list gives
    // slides[0] as page 1, even though it is stored in the part with the highest number.
    parts << qMakePair(QStringLiteral("ppt/presentation.xml"), Xml([&](QXmlStreamWriter &x) {
                           x.writeNamespace(p, QStringLiteral("p"));
                           x.writeNamespace(r, QStringLiteral("r"));
                           x.writeStartElement(p, QStringLiteral("presentation"));
                           x.writeStartElement(p, QStringLiteral("sldIdLst"));
                           for (const auto &rel : rels) {
                               x.writeStartElement(p, QStringLiteral("sldId"));
                               x.writeAttribute(r, QStringLiteral("id"), rel.first);
                               x.writeEndElement();
                           }
                           x.writeEndElement();
                           x.writeEndElement();
                       }));
    // The relationships of ppt/presentation.xml. Their targets are relative to the ppt folder,
    // which is why they read slides/slideN.xml and not ppt/slides/slideN.xml.
    parts << qMakePair(QStringLiteral("ppt/_rels/presentation.xml.rels"),
                       Relations(rels, QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships/slide")));
    return Package(parts);
}

// An ODF package: its type and its content.xml's body.
QByteArray Odf(const QByteArray &mimetype, const QByteArray &body)
{
    // The mimetype part is added first and names the kind (text or spreadsheet). content.xml wraps
    // body in office:body, with the office, text, table and draw namespaces the test rows use
    // already declared.
    return Package({{QStringLiteral("mimetype"), mimetype},
                    {QStringLiteral("content.xml"),
                     "<?xml version=\"1.0\"?><office:document-content "
                     "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                     "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
                     "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
                     "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\"><office:body>"
                         + body + "</office:body></office:document-content>"}});
}

// Rows of text for the program's workbook writer.
class TTextRows : public TExcelRows {
public:
    // The rows are moved in and kept for the writer to read through the TExcelRows calls below.
    explicit TTextRows(QList<QStringList> rows) : m_rows(std::move(rows)) {}
    // The writer always finds the data open, with one row per entry.
    bool IsOpen() const override { return true; }
    int RowCount() const override { return int(m_rows.size()); }
    // Returns the first fieldNames.size() cells of the row. With the two columns of Xlsx, a third
    // cell would be left out.
    QStringList Texts(int row, const QStringList &fieldNames) const override
    {
        return m_rows[row].mid(0, fieldNames.size());
    }
    // Every column is reported as text, including cells such as "2024".
    TExcelKind Kind(const QString &) const override { return TExcelKind::Text; }

private:
    QList<QStringList> m_rows;
};

// Writes the rows through TKXExcel into a temporary .xlsx file with two columns, A and B, and
// returns the file's bytes.
QByteArray Xlsx(const QList<QStringList> &rows)
{
    TTextRows data(rows);
    TKXExcel excel;
    excel.DataSet = &data;
    excel.ReportName = QStringLiteral("档案");
    const TExcelFieldArray columns{{QStringLiteral("A"), {}, QStringLiteral("名称")},
                                   {QStringLiteral("B"), {}, QStringLiteral("备注")}};
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("book.xlsx"));
    // A failed write returns a null array. extractsEveryKind then stops at its check that the
    // content is not null.
    if (!excel.WriteFile(path, columns, columns, {}))
        return {};
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// What a reading handed over.
struct TRead : TextExtract::TSink {
    // Everything the extractor hands to the sink, kept in order. numbers, pages and ocr are
    // parallel lists with one entry per page.
    TKind kind = TKind::Unknown;
    QList<int> numbers;
    QStringList pages;
    QList<bool> ocr;
    QList<QPair<int, DocText::TNote>> notes;
    void Kind(TKind k) override { kind = k; }
    // Accepts every page by returning true.
    bool Page(int number, bool byOcr, const QString &text) override
    {
        numbers << number;
        pages << text;
        ocr << byOcr;
        return true;
    }
    // Each note is kept with the page it belongs to, for example {1, OcrTimeout}.
    void Note(int page, DocText::TNote note) override { notes << qMakePair(page, note); }
};

// ---- the archive's side ----

void AddCategory(const QString &code, const QString &name)
{
    // A category under the parent code G001, with order 1.
    Exec("INSERT INTO KX_ARCHIVE_TYPE_TABLE(ARCHIVE_TYPE_ID,PRIOR_ID,ARCHIVE_TYPE_NAME,ORDER_ID) VALUES('" + code
         + "','G001','" + name + "',1)");
}

void AddArchive(const QString &key, const QString &type, const QString &number, const QString &name)
{
    // An archive row: its key, its category code, its number and its name.
    Exec("INSERT INTO KX_ARCHIVE_MASTER_TABLE(ARCHIVE_RECORD_ID,ARCHIVE_TYPE_ID,ARCHIVE_ID,ARCHIVE_NAME) VALUES('" + key
         + "','" + type + "','" + number + "','" + name + "')");
}

void AddItem(const QString &archive, const QString &key, const QString &number, const QString &name)
{
    // An item row under the archive with the key archive.
    Exec("INSERT INTO KX_ARCHIVE_DETAIL_TABLE(ARCHIVE_RECORD_ID,DETAIL_RECORD_ID,DETAIL_ARCHIVE_ID,DETAIL_ARCHIVE_NAME) "
         "VALUES('" + archive + "','" + key + "','" + number + "','" + name + "')");
}

// Files that belong to an archive and pictures that belong to an item: the two kinds of attachment
// used here.
const TAttachmentKind kArchiveFiles{TAttachmentOwner::Archive, TAttachmentType::File};
const TAttachmentKind kItemPictures{TAttachmentOwner::Item, TAttachmentType::Picture};

// An attachment row with its content stored the way the editor stores it (and so queued).
void Attach(const TAttachmentKind &kind, const QString &owner, const QString &key, const QString &title,
            const QByteArray &content)
{
    // The attachment row is inserted first, with key, owner, title and order only.
    // Attachment::Store then stores the content under that key, the same step that puts the file
    // in the indexing queue.
    Exec("INSERT INTO " + kind.Table() + "(" + kind.KeyColumn() + "," + kind.OwnerColumn() + "," + kind.TitleColumn()
         + "," + kind.OrderColumn() + ") VALUES('" + key + "','" + owner + "','" + title + "',1)");
    QTemporaryDir dir;
    // The source file is named after the title, so its extension (.pdf, .txt, .png …) is the one
    // the title gives.
    const QString source = dir.filePath(title);
    WriteTestFile(source, content);
    QVERIFY(Attachment::Store(kind, source, key, NoProgress()).Ok);
}

// Works the queue until nothing waits; the kinds of the steps.
QList<DocumentIndex::TStep::TKind> IndexAll()
{
    // A single reader serves every step. The guard of 100 steps ends the loop even if the queue
    // never empties. Each step that is not Idle is recorded, so three files read give three
    // Indexed entries.
    DocText::TTextReader reader;
    QList<DocumentIndex::TStep::TKind> steps;
    for (int guard = 0; guard < 100; ++guard) {
        const DocumentIndex::TStep step = DocumentIndex::IndexNext(Engine::Database(), reader, {});
        if (step.kind == DocumentIndex::TStep::TKind::Idle)
            break;
        steps << step.kind;
    }
    return steps;
}

// Hits as "key@page: field" (attachment hits) or "record: field".
QStringList Hits(const QString &words, const FullTextSearch::TScope &scope = {})
{
    // Asks for the first 50 hits (page 0 with 50 hits a page). A failed search is only warned
    // about and gives an empty list.
    FullTextSearch::TPage page;
    QString error;
    if (!FullTextSearch::Search(FullTextSearch::ParseQuery(words), scope, 0, 50, &page, &error))
        qWarning() << error;
    QStringList hits;
    // An attachment hit reads like "A1@2: 电子文档: 合同.pdf, 第 2 页"; a field hit reads like "K2: 名称".
    for (const FullTextSearch::THit &hit : page.hits)
        hits << (hit.attachmentKey.isEmpty() ? hit.recordId : hit.attachmentKey + u'@' + QString::number(hit.page)) + ": "
                    + hit.field;
    return hits;
}

// The index's own check finds nothing wrong.
void CheckIndex()
{
    // Verify lists what it found wrong, and the list becomes the message of the failed check, one
    // problem a line.
    QStringList problems;
    QVERIFY2(FullTextIndex::Verify(Engine::Database(), &problems), qPrintable(problems.join('\n')));
}

// Two first-level categories, and the archive K1 "会议通知" in the first (or in type).
void ArchiveWorld(const QString &type = QStringLiteral("001"))
{
    // Both categories are first level. Passing "001001" puts K1 in a category under 001, which
    // movedArchiveTakesItsPagesAlong needs in order to move it to "002001".
    AddCategory("001", "文书档案");
    AddCategory("002", "人事档案");
    AddArchive("K1", type, "WS-1", "会议通知");
}

// Counts the rows of page text across all files.
int PageRows() { return Value("SELECT COUNT(*) FROM KX_DOCTEXT_PAGE_TABLE").toInt(); }

// The STATE of an attachment's queue row. The tests see W while waiting, D once read and F once
// failed, and an empty string when the row is gone.
QString StateOf(const QString &key)
{
    return Value("SELECT STATE FROM KX_DOCTEXT_FILE_TABLE WHERE RECORD_ID = '" + key + "'").toString();
}

// A frame of the reader's answer.
QByteArray Frame(char tag, const QByteArray &payload)
{
    // Built with the same ChildProcess::AppendFrame the program uses, so the tests feed frames in
    // the framing the reader itself writes.
    QByteArray out;
    ChildProcess::AppendFrame(out, tag, payload);
    return out;
}

// A 32-bit value as four bytes, least significant first.
QByteArray U32(quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    return QByteArray(b, 4);
}

// A page frame: the page number, one byte for "read by OCR", then the page's text as UTF-8.
QByteArray PageFrame(quint32 number, const QByteArray &utf8, char ocr = 0)
{
    return Frame('P', U32(number) + QByteArray(1, ocr) + utf8);
}

// An end frame: one byte for how the reading ended, then the number of pages sent.
QByteArray EndFrame(quint8 end, quint32 pages) { return Frame('E', QByteArray(1, char(end)) + U32(pages)); }

// Keeps only the page texts and how the answer ended. ended stays at −1 until an end frame
// arrives, so a stream that never ends can be told apart.
struct TAnswers : DocText::TAnswerSink {
    QStringList pages;
    int ended = -1;
    void Kind(TKind) override {}
    bool Page(int, bool, const QString &text) override
    {
        pages << text;
        return true;
    }
    void Note(int, DocText::TNote) override {}
    void End(TEnd end, int) override { ended = int(end); }
};

} // namespace

class TestDocText : public QObject {
    Q_OBJECT
private slots:
    void extractsEveryKind_data();
    void extractsEveryKind();
    void normalize_data();
    void normalize();
    void ocrReadsPicturesAndScans_data();
    void ocrReadsPicturesAndScans();
    void ocrGivesUpAfterItsTime();
    void answerFramesAreChecked_data();
    void answerFramesAreChecked();
    void misbehavingReaderIsEnded_data();
    void misbehavingReaderIsEnded();
    void attachedTextIsFound();
    void deletionTakesTheTextAlong();
    void movedArchiveTakesItsPagesAlong();
    void rightsHideAttachmentHits();
    void damagedFileIsNotedOnce();
    void unfinishedReadingsAreGivenUp();
    void killedIndexerResumes();
    void indexerThreadAndStatusLine();
    void hitOpensTheFileOrItsList();
    void upgradeQueuesStoredFiles();
    void rebuildKeepsThePages();
    void extractCommand();
};

void TestDocText::extractsEveryKind_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("end");
    // What each page holds (in part), by page number.
    QTest::addColumn<QStringList>("pages");

    // Blanks between Chinese characters are dropped as the text is normalized, so the line 第一页
    // 招标公告 is expected as 第一页招标公告, while "Tender 2024" keeps its blank.
    QTest::newRow("PDF, two pages") << QString("合同.pdf")
                                    << TextPdf({{QStringLiteral("第一页 招标公告"), QStringLiteral("Tender 2024")},
                                                {QStringLiteral("第二页 合同 正文")}})
                                    << int(TKind::Pdf) << int(TEnd::Read)
                                    << QStringList{"1:第一页招标公告", "1:Tender 2024", "2:第二页合同正文"};
    // The empty middle entry is the page break, so the third paragraph is on page 2.
    QTest::newRow("Word, a page break") << QString("报告.docx") << Docx({"关于招标的报告", "", "第二页的内容"}) << int(TKind::Docx)
                                        << int(TEnd::Read) << QStringList{"1:关于招标的报告", "2:第二页的内容"};
    QTest::newRow("workbook of the program") << QString("清单.xlsx") << Xlsx({{"招标文件", "第一份"}, {"合同", "2024"}})
                                             << int(TKind::Xlsx) << int(TEnd::Read)
                                             << QStringList{"1:招标文件", "1:第一份", "1:合同", "1:2024"};
    // The slides are stored in the reverse order of the presentation's list. Page 1 must still
    // hold the first slide.
    QTest::newRow("presentation, slides in its order")
        << QString("演示.pptx") << Pptx({"第一张幻灯片", "第二张幻灯片"}) << int(TKind::Pptx) << int(TEnd::Read)
        << QStringList{"1:第一张幻灯片", "2:第二张幻灯片"};
    // The soft page break starts page 2 inside the second paragraph, and the text:s element adds a
    // blank between 第二页 and 说明 that normalizing then drops.
    QTest::newRow("ODF text, a soft page break")
        << QString("说明.odt")
        << Odf("application/vnd.oasis.opendocument.text",
               "<office:text><text:p>第一页说明</text:p><text:p><text:soft-page-break/>第二页<text:s/>说明</text:p>"
               "</office:text>")
        << int(TKind::Odt) << int(TEnd::Read) << QStringList{"1:第一页说明", "2:第二页说明"};
    // Each table of the spreadsheet is one page: 甲表 and 42 on page 1, 乙表 on page 2.
    QTest::newRow("ODF sheet, a table a page")
        << QString("表格.ods")
        << Odf("application/vnd.oasis.opendocument.spreadsheet",
               "<office:spreadsheet><table:table><table:table-row><table:table-cell><text:p>甲表</text:p>"
               "</table:table-cell><table:table-cell><text:p>42</text:p></table:table-cell></table:table-row>"
               "</table:table><table:table><table:table-row><table:table-cell><text:p>乙表</text:p>"
               "</table:table-cell></table:table-row></table:table></office:spreadsheet>")
        << int(TKind::Ods) << int(TEnd::Read) << QStringList{"1:甲表", "1:42", "2:乙表"};
    QTest::newRow("text in UTF-8") << QString("记录.txt") << QString("会议记录\nminutes").toUtf8() << int(TKind::Text)
                                   << int(TEnd::Read) << QStringList{"1:会议记录", "1:minutes"};
    // The same text kind as UTF-8, but the bytes are GBK, so the extractor must find the encoding
    // itself.
    QTest::newRow("text in GBK") << QString("记录.txt") << QByteArray(QStringEncoder("GBK").encode(QStringLiteral("会议记录 GBK编码")))
                                 << int(TKind::Text) << int(TEnd::Read) << QStringList{"1:会议记录 GBK编码"};
    QTest::newRow("CSV in GBK") << QString("名单.csv") << QByteArray(QStringEncoder("GBK").encode(QStringLiteral("姓名,部门\n张三,财务科")))
                                << int(TKind::Text) << int(TEnd::Read) << QStringList{"1:姓名,部门", "1:张三,财务科"};
    QByteArray lines;
    // Seventy lines, 第1行 to 第70行. Pages of 60 lines put 第60行 last on page 1 and 第61行 first on page
    // 2.
    for (int i = 1; i <= 70; ++i)
        lines += "第" + QByteArray::number(i) + "行\n";
    QTest::newRow("long text in pages of 60 lines")
        << QString("长.txt") << lines << int(TKind::Text) << int(TEnd::Read) << QStringList{"1:第1行", "1:第60行", "2:第61行"};
    // An empty file still ends as Read, but it has no pages.
    QTest::newRow("an empty text file") << QString("空.txt") << QByteArray("") << int(TKind::Text) << int(TEnd::Read) << QStringList{};
    // A PDF header followed by broken objects: the kind is known, but the reading ends as Damaged.
    QTest::newRow("damaged PDF") << QString("坏.pdf") << QByteArray("%PDF-1.4\n1 0 obj << /Type /Catalog garbage")
                                 << int(TKind::Pdf) << int(TEnd::Damaged) << QStringList{};
    // A zip named .docx without word/document.xml: the kind stays Unknown.
    QTest::newRow("a zip that is no office file")
        << QString("包.docx") << Package({{"readme.txt", "hello"}}) << int(TKind::Unknown) << int(TEnd::UnknownKind)
        << QStringList{};
    // The document part is cut off inside an element. The text read before the break, 开头, is still
    // kept, and the reading ends as Read.
    QTest::newRow("damaged Word document")
        << QString("坏.docx") << Package({{"word/document.xml", "<w:document xmlns:w=\"" + kW.toUtf8() + "\"><w:body><w:p><w:t>开头</w"}}) << int(TKind::Docx)
        << int(TEnd::Read) << QStringList{"1:开头"};
    // The literal is split after \x7f, so the hex escape does not take in the E that follows. The
    // explicit length of 10 keeps the NUL bytes.
    QTest::newRow("a program's bytes") << QString("a.bin") << QByteArray("\x7f" "ELF\x02\x01\x01\0\0\0", 10) << int(TKind::Unknown)
                                       << int(TEnd::UnknownKind) << QStringList{};
    // NUL bytes in a file named .txt: the kind follows the name, but the content is not accepted
    // as text.
    QTest::newRow("binary named .txt") << QString("a.txt") << QByteArray("ab\0\0cd", 6) << int(TKind::Text)
                                       << int(TEnd::UnknownKind) << QStringList{};
}

void TestDocText::extractsEveryKind()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(int, kind);
    QFETCH(int, end);
    QFETCH(QStringList, pages);
    // Guards against a fixture that could not be built, such as an Xlsx that failed to write.
    QVERIFY(!content.isNull());
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    WriteTestFile(path, content);
    // Each row is read twice, once from a file on disk and once from the bytes in memory, and both
    // ways must give the same end, kind and pages.
    for (const bool fromBytes : {false, true}) {
        TRead read;
        const TEnd ended = fromBytes ? TextExtract::ExtractBytes(content, name, {}, read)
                                     : TextExtract::ExtractFile(path, name, {}, read);
        QCOMPARE(int(ended), end);
        QCOMPARE(int(read.kind), kind);
        QSet<int> numbers;
        for (const QString &expected : pages) {
            // "1:Tender 2024" gives page 1 and the text "Tender 2024". The text is everything
            // after the first colon, and the page only needs to contain it.
            const int number = expected.section(u':', 0, 0).toInt();
            const QString text = expected.section(u':', 1);
            numbers << number;
            // The first page that has this number is the one checked.
            const int at = int(read.numbers.indexOf(number));
            QVERIFY2(at >= 0, qPrintable(QString("no page %1").arg(number)));
            QVERIFY2(read.pages[at].contains(text), qPrintable(read.pages[at] + " lacks " + text));
        }
        // The page numbers read must be exactly those listed. A damaged PDF with an empty list
        // fails if any page at all was read.
        QCOMPARE(QSet<int>(read.numbers.begin(), read.numbers.end()), numbers);
    }
}

void TestDocText::normalize_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("stored");
    // A line break between two Chinese characters is a wrap, so it is removed rather than turned
    // into a blank.
    QTest::newRow("a line wrapped inside a word") << QString("关于招\n标的意见") << QString("关于招标的意见");
    // Both ordinary and full-width blanks between Chinese characters are dropped.
    QTest::newRow("OCR's blanks between characters") << QString("招 标　公 告") << QString("招标公告");
    // Runs of blanks and tabs between Latin words become one blank.
    QTest::newRow("Latin words keep their blanks") << QString("tender  notice\t2024") << QString("tender notice 2024");
    QTest::newRow("between Chinese and Latin") << QString("合同 No. 5") << QString("合同 No. 5");
    // CR LF is read as a line end, and blank lines between paragraphs fold into a single line
    // break.
    QTest::newRow("paragraph ends") << QString("第一段。\r\n\r\n第二段") << QString("第一段。\n第二段");
    // "a\x01" and "b" are separate literals, so the escape does not read the b as a hex digit.
    // Each control character, the lone surrogate and the NUL become one blank: a b c d.
    QTest::newRow("control characters and a lone surrogate")
        << QString("a\x01" "b") + QChar(0xD800) + "c" + QChar(0) + "d" << QString("a b c d");
    // Blank lines and blanks at both ends are removed altogether.
    QTest::newRow("blank lines and edges") << QString("  \n\n  正文  \n\n") << QString("正文");
}

void TestDocText::normalize()
{
    QFETCH(QString, text);
    QFETCH(QString, stored);
    QCOMPARE(TextExtract::Normalize(text), stored);
}

void TestDocText::ocrReadsPicturesAndScans_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("kind");
    QTest::newRow("PNG") << QString("扫描.png") << Encoded(TextPicture(kLetter), "PNG") << int(TKind::Picture);
    QTest::newRow("JPEG") << QString("扫描.jpg") << Encoded(TextPicture(kLetter), "JPEG") << int(TKind::Picture);
    QTest::newRow("BMP") << QString("扫描.bmp") << Encoded(TextPicture(kLetter), "BMP") << int(TKind::Picture);
    // Only an image in a PDF, so the text has to come from OCR even though the kind is Pdf.
    QTest::newRow("a scan in a PDF") << QString("扫描.pdf") << ScanPdf(kLetter) << int(TKind::Pdf);
    // More pixels than OCR is given: scaled down as it is decoded.
    QTest::newRow("a picture beyond the bound")
        << QString("大图.jpg") << Encoded(TextPicture(kLetter, 150, {5000, 4000}), "JPEG") << int(TKind::Picture);
}

void TestDocText::ocrReadsPicturesAndScans()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(int, kind);
    TRead read;
    // Every picture or scan gives exactly one page, page 1, marked as read by OCR.
    QCOMPARE(TextExtract::ExtractBytes(content, name, {}, read), TEnd::Read);
    QCOMPARE(int(read.kind), kind);
    QCOMPARE(read.numbers, QList<int>{1});
    QCOMPARE(read.ocr, QList<bool>{true});
    // At least 90% recall of the five letter lines joined into one text, checked against what OCR
    // gave for page 1.
    const double recall = Recall(kLetter.join(QString()), read.pages.value(0));
    QVERIFY2(recall >= 0.9, qPrintable(QString::number(recall) + ": " + read.pages.value(0)));
}

void TestDocText::ocrGivesUpAfterItsTime()
{
    TRead read;
    TextExtract::TOptions options;
    // One millisecond is too short for OCR. The reading still ends as Read, but page 1 has no
    // text, only the OcrTimeout note.
    options.ocrMilliseconds = 1;
    QCOMPARE(TextExtract::ExtractBytes(Encoded(TextPicture(kLetter), "PNG"), "扫描.png", options, read), TEnd::Read);
    QVERIFY(read.pages.isEmpty());
    QCOMPARE(read.notes, (QList<QPair<int, DocText::TNote>>{{1, DocText::TNote::OcrTimeout}}));
    // The note text takes the page number and the limit in seconds: page 1 and 60 seconds in this
    // example.
    QCOMPARE(DocText::NoteText(1, DocText::TNote::OcrTimeout, 60), QString("第 1 页的文字识别超过 60 秒,已放弃"));
    // No OCR at all: a scan has no text, a PDF with text keeps it.
    options.ocrMilliseconds = 0;
    TRead none;
    TextExtract::ExtractBytes(ScanPdf(kLetter), "扫描.pdf", options, none);
    QVERIFY(none.pages.isEmpty());
    // A page bound: the pages after it are left out and noted.
    options.maxPages = 1;
    TRead first;
    TextExtract::ExtractBytes(TextPdf({{"第一页"}, {"第二页"}, {"第三页"}}), "三页.pdf", options, first);
    QCOMPARE(first.numbers, QList<int>{1});
    QCOMPARE(first.notes, (QList<QPair<int, DocText::TNote>>{{2, DocText::TNote::PagesLeftOut}}));
}

void TestDocText::answerFramesAreChecked_data()
{
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<bool>("accepted");
    // The answer must open with these exact bytes. A stream opening with any other bytes is
    // refused before any frame is read.
    const QByteArray magic("KXTXT01\n");
    const QByteArray kind = Frame('K', QByteArray(1, 1));
    // Page numbers may skip (1, then 3) as long as they rise. The end frame's count of 2 is the
    // number of page frames, not the highest page number.
    QTest::newRow("two pages and the end") << magic + kind + PageFrame(1, "招标") + PageFrame(3, "合同") + EndFrame(0, 2)
                                           << true;
    QTest::newRow("another magic") << QByteArray("KXTXT02\n") + EndFrame(0, 0) << false;
    QTest::newRow("page 0") << magic + PageFrame(0, "x") + EndFrame(0, 1) << false;
    // The same page number twice counts as out of order: pages must rise strictly.
    QTest::newRow("pages out of order") << magic + PageFrame(2, "x") + PageFrame(2, "y") + EndFrame(0, 2) << false;
    // Expect was given a bound of 10 pages, so page 11 is refused.
    QTest::newRow("a page beyond the bound asked for") << magic + PageFrame(11, "x") + EndFrame(0, 1) << false;
    QTest::newRow("text not UTF-8") << magic + PageFrame(1, "\xff\xfe") + EndFrame(0, 1) << false;
    QTest::newRow("NUL in the text") << magic + PageFrame(1, QByteArray("a\0b", 3)) + EndFrame(0, 1) << false;
    // The kind frame may come only before the first page.
    QTest::newRow("kind after a page") << magic + PageFrame(1, "x") + kind + EndFrame(0, 1) << false;
    QTest::newRow("unknown kind") << magic + Frame('K', QByteArray(1, 99)) + EndFrame(0, 0) << false;
    QTest::newRow("empty kind frame") << magic + Frame('K', {}) + EndFrame(0, 0) << false;
    QTest::newRow("unknown note") << magic + Frame('N', U32(1) + QByteArray(1, 77)) + EndFrame(0, 0) << false;
    // One page was sent, but the end frame claims two.
    QTest::newRow("end with another count") << magic + PageFrame(1, "x") + EndFrame(0, 2) << false;
    QTest::newRow("unknown end") << magic + EndFrame(9, 0) << false;
    QTest::newRow("unknown frame") << magic + Frame('Z', "x") + EndFrame(0, 0) << false;
    // A page frame one byte over kMaxPageBytes, with no end frame after it. It must be refused
    // while it is being fed.
    QTest::newRow("a page longer than the bound")
        << magic + Frame('P', U32(1) + QByteArray(1, 0) + QByteArray(DocText::kMaxPageBytes + 1, 'a')) << false;
    // A second end frame after the first: only one answer was expected.
    QTest::newRow("an answer nobody asked for") << magic + EndFrame(0, 0) + EndFrame(0, 0) << false;
}

void TestDocText::answerFramesAreChecked()
{
    QFETCH(QByteArray, stream);
    QFETCH(bool, accepted);
    // Whole, and byte by byte as a pipe may hand it over.
    for (const bool piecewise : {false, true}) {
        DocText::TAnswerReader reader;
        TAnswers answers;
        reader.Expect(&answers, 10);
        bool fed = true;
        if (piecewise) {
            for (qsizetype i = 0; i < stream.size() && fed; ++i)
                fed = reader.Feed(stream.mid(i, 1));
        } else {
            fed = reader.Feed(stream);
        }
        // Accepted means every piece was taken and the end frame arrived. A refused stream must
        // also leave an error text.
        QCOMPARE(fed && reader.Ended(), accepted);
        if (accepted)
            QCOMPARE(answers.pages, (QStringList{"招标", "合同"}));
        else if (!fed)
            QVERIFY(!reader.Error().isEmpty());
    }
}

void TestDocText::misbehavingReaderIsEnded_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("reason");
    // The memory limit and the early exit end the same way as a crash: an abnormal end that points
    // to a damaged file.
    QTest::newRow("crash") << QString("crash") << QString("读取文件的程序异常结束,文件可能已损坏");
    QTest::newRow("beyond its memory") << QString("memory") << QString("读取文件的程序异常结束,文件可能已损坏");
    QTest::newRow("ends in the middle") << QString("exit") << QString("读取文件的程序异常结束,文件可能已损坏");
    QTest::newRow("stops answering") << QString("hang") << QString("读取文件超时");
    QTest::newRow("malformed answer") << QString("garbage") << QString("读取文件的程序输出错误,文件可能已损坏");
}

void TestDocText::misbehavingReaderIsEnded()
{
    // Skips the test outside the embedded engine.
    EMBEDDED_ONLY("the text of attached files is indexed and searched in the embedded engine; the server's "
                  "full text is not in this version");
    QFETCH(QString, mode);
    QFETCH(QString, reason);
    TestEnv env;
    ArchiveWorld();
    Attach(kArchiveFiles, "K1", "A1", "通知.pdf", TextPdf({{"会议通知"}}));
    DocText::TReaderCommand fake;
    // A test program stands in for the reader. Its mode argument decides how it misbehaves.
    fake.Program = QStringLiteral(KX_TEXT_READER_FAKE);
    fake.Arguments = QStringList{mode};
    // Only the hanging reader waits out its stall; the others end long before, even on a busy machine.
    fake.StallSeconds = mode == u"hang" ? 1 : 30;
    // 256 × 1024 × 1024 = 268,435,456 bytes.
    fake.MemoryLimit = 256LL * 1024 * 1024;
    // SetReaderCommand returns the command it replaces. The scope guard puts that command back
    // even when a check ends the test early.
    const DocText::TReaderCommand real = DocText::SetReaderCommand(fake);
    const auto restore = qScopeGuard([&] { DocText::SetReaderCommand(real); });
    DocText::TTextReader reader;
    // One step reads A1 with the fake reader. It must fail with the reason of the row and leave A1
    // in state F.
    const DocumentIndex::TStep step = DocumentIndex::IndexNext(Engine::Database(), reader, {0, 100});
    QCOMPARE(int(step.kind), int(DocumentIndex::TStep::TKind::Failed));
    QCOMPARE(step.reason, reason);
    QCOMPARE(StateOf("A1"), QString("F"));
    // The next file gets a new reader; this one is not read again by itself.
    DocText::SetReaderCommand(real);
    Attach(kArchiveFiles, "K1", "A2", "纪要.pdf", TextPdf({{"会议纪要"}}));
    // Only A2 is read. A1 stays failed and is not tried again on its own.
    QCOMPARE(IndexAll(), QList<DocumentIndex::TStep::TKind>{DocumentIndex::TStep::TKind::Indexed});
    QCOMPARE(Hits("会议纪要"), QStringList{"A2@1: 电子文档: 纪要.pdf, 第 1 页"});
}

void TestDocText::attachedTextIsFound()
{
    EMBEDDED_ONLY("the text of attached files is indexed and searched in the embedded engine; the server's "
                  "full text is not in this version");
    TestEnv env;
    ArchiveWorld();
    AddArchive("K2", "001", "WS-2", "招标文件");
    AddItem("K1", "D1", "0001", "附件");
    Attach(kArchiveFiles, "K1", "A1", "合同.pdf", TextPdf({{"第一页 说明"}, {"第二页 招标 方案"}, {"第三页 招标"}}));
    Attach(kItemPictures, "D1", "D9", "批复.jpg", Encoded(TextPicture(kLetter), "JPEG"));
    Attach(kArchiveFiles, "K1", "A2", "报告.docx", Docx({"年度报告"}));
    // Every Store queued its file, so three files wait before anything is read.
    QCOMPARE(DocumentText::WaitingCount(Engine::Database()), 3);
    QCOMPARE(IndexAll(), QList<DocumentIndex::TStep::TKind>(3, DocumentIndex::TStep::TKind::Indexed));
    QCOMPARE(DocumentText::WaitingCount(Engine::Database()), 0);

    // The fields first, then the files, the newest first, each at its first page with the words.
    QCOMPARE(Hits("招标"), (QStringList{"K2: 名称", "D9@1: 图片资料: 批复.jpg, 第 1 页",
                                      "A1@2: 电子文档: 合同.pdf, 第 2 页"}));
    FullTextSearch::TPage page;
    // Both words appear together in the letter picture and on page 2 of 合同.pdf, so there are two
    // hits and none from a field.
    QVERIFY(FullTextSearch::Search(FullTextSearch::ParseQuery("招标 方案"), {}, 0, 10, &page));
    QCOMPARE(page.total, 2);
    const FullTextSearch::THit &letter = page.hits.last();
    QCOMPARE(letter.attachmentKey, QString("A1"));
    QCOMPARE(letter.recordId, QString("K1"));
    QCOMPARE(letter.number, QString("WS-1"));
    // The snippet is normalized page text. The mark runs from index 3 to 7 of the seven-character
    // snippet, covering 招标方案.
    QCOMPARE(letter.snippet, QString("第二页招标方案"));
    QCOMPARE(letter.marks, (QList<QPair<int, int>>{{3, 7}}));
    QCOMPARE(page.hits.first().attachmentKey, QString("D9"));
    QVERIFY(page.hits.first().item);
    QCOMPARE(page.hits.first().recordId, QString("D1"));

    // Pages of hits run on from the fields into the files.
    QVERIFY(FullTextSearch::Search(FullTextSearch::ParseQuery("招标"), {}, 1, 2, &page));
    QCOMPARE(page.total, 3);
    QCOMPARE(page.hits.size(), 1);
    QCOMPARE(page.hits.first().attachmentKey, QString("A1"));

    // Replaced content: the old text is found until the new one is read, then the new one only.
    Attach(kArchiveFiles, "K1", "A3", "临时.txt", "临时文本");
    IndexAll();
    QCOMPARE(Hits("临时文本").size(), 1);
    QTemporaryDir dir;
    WriteTestFile(dir.filePath("新.txt"), QString("更换后的文本").toUtf8());
    QVERIFY(Attachment::Store(kArchiveFiles, dir.filePath("新.txt"), "A3", NoProgress()).Ok);
    QCOMPARE(Hits("临时文本").size(), 1);
    IndexAll();
    QVERIFY(Hits("临时文本").isEmpty());
    QCOMPARE(Hits("更换").size(), 1);
    // After the new reading, A3 has one page row: the old page was replaced, not kept beside the
    // new one.
    QCOMPARE(Value("SELECT COUNT(*) FROM KX_DOCTEXT_PAGE_TABLE p JOIN KX_DOCTEXT_FILE_TABLE f ON f.DOC_NO = p.DOC_NO "
                   "WHERE f.RECORD_ID = 'A3'")
                 .toInt(),
             1);
    CheckIndex();
}

void TestDocText::deletionTakesTheTextAlong()
{
    EMBEDDED_ONLY("the text of attached files is indexed and searched in the embedded engine; the server's "
                  "full text is not in this version");
    TestEnv env;
    ArchiveWorld();
    AddArchive("K2", "001", "WS-2", "会议纪要");
    AddItem("K2", "D1", "0001", "附件");
    Attach(kArchiveFiles, "K1", "A1", "甲.txt", "甲文件的招标内容");
    Attach(kArchiveFiles, "K2", "A2", "乙.txt", "乙文件的招标内容");
    Attach(kItemPictures, "D1", "D9", "丙.png", Encoded(TextPicture({"丙图片招标"}), "PNG"));
    IndexAll();
    QCOMPARE(Hits("招标").size(), 3);

    // Rolled back: the text stays.
    {
        Engine::TTransaction transaction;
        Exec("DELETE FROM KX_MARCHIVE_MASTER_FILE_TABLE WHERE FILE_RECORD_ID = 'A1'");
        QCOMPARE(Hits("甲文件").size(), 0);
    }
    QCOMPARE(Hits("甲文件").size(), 1);

    // The attachment alone, through its window's command.
    TKXQuery rows;
    // A list query over K1's files. Its current row is A1, the only file of K1.
    Attachment::SetUpQuery(rows, kArchiveFiles, "K1");
    rows.SetSql(Attachment::ListSql(kArchiveFiles, "K1"));
    QVERIFY(rows.OpenQuery());
    QVERIFY(ArchiveCascade::DeleteCurrentAttachment(rows, kArchiveFiles));
    QCOMPARE(Hits("招标").size(), 2);
    // The queue row of A1 is gone with it, so StateOf gives "".
    QCOMPARE(StateOf("A1"), QString());

    // An archive with its item and their files.
    QVERIFY(ArchiveCascade::DeleteArchives({"K2"}));
    QVERIFY(Hits("招标").isEmpty());
    QCOMPARE(PageRows(), 0);
    QCOMPARE(Value("SELECT COUNT(*) FROM KX_DOCTEXT_FILE_TABLE").toInt(), 0);
    CheckIndex();
}

void TestDocText::movedArchiveTakesItsPagesAlong()
{
    EMBEDDED_ONLY("the text of attached files is indexed and searched in the embedded engine; the server's "
                  "full text is not in this version");
    TestEnv env;
    ArchiveWorld("001001");
    AddItem("K1", "D1", "0001", "附件");
    Attach(kArchiveFiles, "K1", "A1", "甲.txt", "调令原件");
    Attach(kItemPictures, "D1", "D9", "乙.png", Encoded(TextPicture({"任免通知原件"}), "PNG"));
    IndexAll();
    // A scope that covers only the categories under 002.
    FullTextSearch::TScope personnel;
    personnel.all = false;
    personnel.roots = QStringList{"002"};
    QVERIFY(Hits("原件", personnel).isEmpty());
    // Moving K1 to 002001 brings both hits into 002: the archive's file and its item's picture.
    QVERIFY(ArchiveCascade::MoveArchives({"K1"}, "002001"));
    QCOMPARE(Hits("原件", personnel).size(), 2);
    personnel.roots = QStringList{"001"};
    QVERIFY(Hits("原件", personnel).isEmpty());
    CheckIndex();
}

void TestDocText::rightsHideAttachmentHits()
{
    EMBEDDED_ONLY("the text of attached files is indexed and searched in the embedded engine; the server's "
                  "full text is not in this version");
    TestEnv env;
    ArchiveWorld();
    AddArchive("K2", "002", "RS-1", "任免决定");
    Attach(kArchiveFiles, "K1", "A1", "甲.txt", "招标公告");
    Attach(kArchiveFiles, "K2", "A2", "乙.txt", "招标结果");
    IndexAll();
    env.addUser("U1", "王五", "secret", false);
    // U1 may see only category 002 through the region right inserted next, so only K2's file is
    // shown.
    env.grant("U1", 1, 2);
    Exec("INSERT INTO SYS_USER_REGION_RIGHT_TABLE(USE_ID,ARCHIVE_TYPE_ID) VALUES('U1','002')");
    // The session globals now name U1 as an ordinary user, so the window searches with U1's
    // rights.
    UserID = "U1";
    IsSystemUser = false;
    {
        TFullTextForm form;
        form.show();
        form.SearchFor("招标");
        // One hit, in row 0: column 4 holds the field of the hit and column 2 the archive number
        // RS-1.
        QCOMPARE(form.Label_Count->text(), QString("共找到 1 条，第 1/1 页"));
        QCOMPARE(form.Grid_Hits->item(0, 4)->text(), QString("电子文档: 乙.txt, 第 1 页"));
        QCOMPARE(form.Grid_Hits->item(0, 2)->text(), QString("RS-1"));
    }
    // Without the right to see attached files ("资料"), no file is read for the user.
    Exec("UPDATE SYS_RIGHT_TABLE SET CURRENCY_RIGHT = '否' WHERE USE_ID = 'U1'");
    TFullTextForm form;
    form.show();
    form.SearchFor("招标");
    QCOMPARE(form.Label_Count->text(), QString("没有找到符合条件的档案资料"));
}

void TestDocText::damagedFileIsNotedOnce()
{
    EMBEDDED_ONLY("the text of attached files is indexed and searched in the embedded engine; the server's "
                  "full text is not in this version");
    TestEnv env;
    ArchiveWorld();
    Attach(kArchiveFiles, "K1", "A1", "坏.pdf", "%PDF-1.4\n1 0 obj garbage");
    Attach(kArchiveFiles, "K1", "A2", "好.pdf", TextPdf({{"会议纪要"}}));
    using TKind = DocumentIndex::TStep::TKind;
    // The damaged file fails and the good one is read. A second pass finds nothing waiting,
    // because a failed file is not read again by itself.
    QCOMPARE(IndexAll(), (QList<TKind>{TKind::Failed, TKind::Indexed}));
    QCOMPARE(IndexAll(), QList<TKind>{});
    QCOMPARE(StateOf("A1"), QString("F"));
    QCOMPARE(Hits("纪要").size(), 1);

    TDocumentIndexForm form;
    form.show();
    QCOMPARE(form.windowTitle(), QString("电子文档索引窗口"));
    QCOMPARE(form.Label_Waiting->text(), QString("没有等待读取文字的电子文档"));
    QCOMPARE(form.Grid_Failed->rowCount(), 1);
    QStringList row;
    // The five columns of the failed list: title, owner kind, number, archive name and reason.
    for (int c = 0; c < 5; ++c)
        row << form.Grid_Failed->item(0, c)->text();
    QCOMPARE(row, (QStringList{"坏.pdf", "档案", "WS-1", "会议通知", "文件已损坏,不能读取"}));
    // Read again only when asked.
    QTest::mouseClick(form.Button_Again, Qt::LeftButton);
    QCOMPARE(env.ui.texts(), QStringList{"请选择要重新读取的电子文档"});
    form.Grid_Failed->selectRow(0);
    QTest::mouseClick(form.Button_Again, Qt::LeftButton);
    QCOMPARE(form.Label_Waiting->text(), QString("还有 1 个电子文档等待读取文字"));
    QCOMPARE(form.Grid_Failed->rowCount(), 0);
    // Read again, the damaged file fails again. Refresh then shows it in the list once more.
    QCOMPARE(IndexAll(), QList<TKind>{TKind::Failed});
    QTest::mouseClick(form.Button_Refresh, Qt::LeftButton);
    QCOMPARE(form.Grid_Failed->rowCount(), 1);

    // More text than a file may keep: cut at a page, noted, not read again.
    Attach(kArchiveFiles, "K1", "A3", "长.pdf", TextPdf({{"第一页正文"}, {"第二页正文"}, {"第三页正文"}}));
    DocText::TTextReader reader;
    // The third option is set low enough that page 2 would go over it. Only page 1 is kept,
    // PAGE_COUNT is 1, and the note names page 2. The result is still Indexed.
    const DocumentIndex::TStep cut = DocumentIndex::IndexNext(Engine::Database(), reader, {60, 100, 7});
    QCOMPARE(int(cut.kind), int(DocumentIndex::TStep::TKind::Indexed));
    QCOMPARE(Value("SELECT NOTE FROM KX_DOCTEXT_FILE_TABLE WHERE RECORD_ID = 'A3'").toString(),
             QString("第 2 页的文字太多,只保存了前面的部分"));
    QCOMPARE(Value("SELECT PAGE_COUNT FROM KX_DOCTEXT_FILE_TABLE WHERE RECORD_ID = 'A3'").toInt(), 1);

    // A stored file removed from the folder outside the program.
    QFile::remove(AttachmentFiles::FileOf("A2"));
    QVERIFY(DocumentText::Requeue(Engine::Database(), {"A2"}));
    IndexAll();
    QCOMPARE(Value("SELECT NOTE FROM KX_DOCTEXT_FILE_TABLE WHERE RECORD_ID = 'A2'").toString(), QString("电子文档不存在"));
}

void TestDocText::unfinishedReadingsAreGivenUp()
{
    TestEnv env;
    ArchiveWorld();
    Attach(kArchiveFiles, "K1", "A1", "甲.txt", "会议纪要");
    QSqlDatabase db = Engine::Database();
    // Readings begun and never finished: the program ended each time (killed, or gone down).
    for (int i = 0; i < DocumentText::kMaxTries; ++i) {
        DocumentText::TWaiting file;
        QVERIFY(DocumentText::NextWaiting(db, &file));
        QCOMPARE(file.tries, i);
        QVERIFY(DocumentText::Claim(db, file));
    }
    DocText::TTextReader reader;
    const DocumentIndex::TStep step = DocumentIndex::IndexNext(db, reader, {});
    QCOMPARE(int(step.kind), int(DocumentIndex::TStep::TKind::Failed));
    QCOMPARE(step.reason, QString("多次读取都没有完成"));
    // A reading handed back (the program stops) does not count.
    Attach(kArchiveFiles, "K1", "A2", "乙.txt", "会议记录");
    // The stop callback returns true, so the step hands A2 back as Stopped. Its TRIES stays at 0.
    const DocumentIndex::TStep stopped = DocumentIndex::IndexNext(db, reader, {}, [] { return true; });
    QCOMPARE(int(stopped.kind), int(DocumentIndex::TStep::TKind::Stopped));
    QCOMPARE(Value("SELECT TRIES FROM KX_DOCTEXT_FILE_TABLE WHERE RECORD_ID = 'A2'").toInt(), 0);
}

void TestDocText::killedIndexerResumes()
{
    EMBEDDED_ONLY("the text of attached files is indexed and searched in the embedded engine; the server's "
                  "full text is not in this version");
    TestEnv env;
    AddCategory("001", "文书档案");
    AddArchive("K1", "001", "WS-1", "扫描件");
    // Six scanned PDFs of one page each, each with a word of its own, so OCR is slow enough to
    // kill the indexer mid-run.
    const QStringList words{"招标", "合同", "审批", "规定", "手续", "归档"};
    for (int i = 0; i < words.size(); ++i)
        Attach(kArchiveFiles, "K1", "A" + QString::number(i), QString::number(i) + ".pdf",
               ScanPdf({"关于" + words[i] + "的通知", "请各部门认真执行"}));
    const QString program = QStringLiteral(KX_PROGRAM);
    QProcess first;
    first.start(program, {"index-files"});
    QVERIFY(first.waitForStarted());
    // Killed once some files are read and the next is being read.
    QByteArray said;
    // Output is gathered until the indexer reports two files read, for up to two minutes. SIGKILL
    // then ends it without any chance to clean up.
    QTRY_VERIFY_WITH_TIMEOUT((said += first.readAllStandardOutput()).contains("已读 2 个"), 120000);
    ::kill(pid_t(first.processId()), SIGKILL);
    first.waitForFinished();
    const int waiting = DocumentText::WaitingCount(Engine::Database());
    // At least the two reported files are done and none is lost: between one and four of the six
    // still wait.
    QVERIFY2(waiting > 0 && waiting <= 4, qPrintable(QString::number(waiting)));

    QProcess second;
    second.start(program, {"index-files"});
    QVERIFY(second.waitForFinished(300000));
    const QString output = QString::fromUtf8(second.readAllStandardOutput());
    QCOMPARE(second.exitCode(), 0);
    QVERIFY2(output.contains("电子文档索引完成"), qPrintable(output));
    QVERIFY(output.contains("还有 0 个"));
    QCOMPARE(DocumentText::WaitingCount(Engine::Database()), 0);
    // Every file once, each page once.
    QCOMPARE(Value("SELECT COUNT(*) FROM KX_DOCTEXT_FILE_TABLE WHERE STATE = 'D'").toInt(), int(words.size()));
    QCOMPARE(PageRows(), int(words.size()));
    // The stored page texts serve only as the message when a word is not found.
    QStringList texts;
    QSqlQuery q(Engine::Database());
    q.exec("SELECT PAGE_TEXT FROM KX_DOCTEXT_PAGE_TABLE");
    while (q.next())
        texts << q.value(0).toString();
    for (const QString &w : words)
        QVERIFY2(Hits("关于" + w).size() == 1, qPrintable(texts.join(" | ")));
    CheckIndex();
}

void TestDocText::indexerThreadAndStatusLine()
{
    EMBEDDED_ONLY("the text of attached files is indexed and searched in the embedded engine; the server's "
                  "full text is not in this version");
    TestEnv env;
    ArchiveWorld();
    TMainForm main;
    // The status line is hidden while nothing waits.
    QVERIFY(main.StatusDocumentIndex->isHidden());
    main.StartDocumentIndexer();
    QVERIFY(main.StatusDocumentIndex->isHidden());
    // Maintenance: the indexer lets go of the database meanwhile and reads nothing.
    std::optional<TMaintenanceJob> job(std::in_place, QStringLiteral("数据备份"));
    QVERIFY(job->Acquired());
    QVERIFY(!QSqlDatabase::contains("KXDocumentIndexer"));
    Attach(kArchiveFiles, "K1", "A1", "甲.txt", "会议纪要");
    Attach(kArchiveFiles, "K1", "A2", "乙.txt", "会议记录");
    // Stored files are still queued, and the status line shows them.
    QCOMPARE(main.StatusDocumentIndex->text(), QString("电子文档索引: 还有 2 个"));
    QVERIFY(main.StatusDocumentIndex->isVisibleTo(&main));
    // After 300 ms both files still wait: nothing is read during maintenance.
    QTest::qWait(300);
    QCOMPARE(DocumentText::WaitingCount(Engine::Database()), 2);
    // Ending the job lets the indexer resume. The line is hidden once both files are read.
    job.reset();
    // Then it reads them in the background and the line goes.
    QTRY_VERIFY_WITH_TIMEOUT(main.StatusDocumentIndex->isHidden(), 30000);
    QCOMPARE(Hits("纪要").size(), 1);
    QCOMPARE(Hits("记录").size(), 1);
}

void TestDocText::hitOpensTheFileOrItsList()
{
    EMBEDDED_ONLY("the text of attached files is indexed and searched in the embedded engine; the server's "
                  "full text is not in this version");
    TestEnv env;
    ArchiveWorld();
    // A0 is a second file of K1, so the list must select the hit's file rather than its first row.
    Attach(kArchiveFiles, "K1", "A0", "前.txt", "别的内容");
    Attach(kArchiveFiles, "K1", "A1", "纪要.txt", "会议纪要全文");
    IndexAll();
    TFullTextForm form;
    form.show();
    FullTextSearch::TPage page;
    QVERIFY(FullTextSearch::Search(FullTextSearch::ParseQuery("纪要全文"), {}, 0, 10, &page));
    QCOMPARE(page.hits.size(), 1);
    const FullTextSearch::THit hit = page.hits.first();

    // The file itself, with the desktop's program.
    QStringList options;
    // The first choice dialog offers two actions. Choosing the first opens the file with the
    // desktop's program, and the opened path is recorded by the test environment.
    OnNextModal([&](QDialog *d) {
        auto *choice = static_cast<TSelectItemForm *>(d);
        QCOMPARE(choice->windowTitle(), QString("操作选择窗口"));
        for (QAbstractButton *b : choice->RadioGroup->findChildren<QAbstractButton *>())
            options << b->text();
        choice->SetItemIndex(0);
        choice->button_okClick();
    });
    OpenFullTextHit(&form, hit);
    QCOMPARE(options, (QStringList{"浏览电子文档", "显示所在档案的电子文档"}));
    QCOMPARE(env.ui.opened.size(), 1);
    QCOMPARE(QFileInfo(env.ui.opened.first()).fileName(), QString("纪要.txt"));

    // The archive's files, the hit's file selected.
    QString selected;
    // Choosing the second action opens the archive's file list. That list, handled next, must have
    // A1 selected and adding turned off, and is then closed.
    OnNextModal([](QDialog *d) {
        auto *choice = static_cast<TSelectItemForm *>(d);
        choice->SetItemIndex(1);
        choice->button_okClick();
    });
    OnNextModal([&](QDialog *d) {
        auto *list = qobject_cast<TSelectAttachmentForm *>(d);
        QVERIFY(list);
        selected = list->Query->FieldText("FILE_RECORD_ID");
        QVERIFY(!list->button_add->isEnabled());
        d->reject();
    });
    OpenFullTextHit(&form, hit);
    QCOMPARE(selected, QString("A1"));
}

void TestDocText::upgradeQueuesStoredFiles()
{
    EMBEDDED_ONLY("the text of attached files is indexed and searched in the embedded engine; the server's "
                  "full text is not in this version");
    TestEnv env;
    ArchiveWorld();
    AddItem("K1", "D1", "0001", "附件");
    // Rows inserted directly, without Store, are not queued by themselves.
    Exec("INSERT INTO KX_MARCHIVE_MASTER_FILE_TABLE(FILE_RECORD_ID,ARCHIVE_RECORD_ID,FILE_TITLE_NAME) VALUES('A1','K1','甲.txt')");
    Exec("INSERT INTO KX_DARCHIVE_MASTER_PICTURE_TABLE(PICTURE_RECORD_ID,DETAIL_RECORD_ID,PICTURE_TITLE_NAME) VALUES('D1','D1','乙.jpg')");
    // A row stored untitled has no content.
    Exec("INSERT INTO KX_MARCHIVE_MASTER_FILE_TABLE(FILE_RECORD_ID,ARCHIVE_RECORD_ID,FILE_TITLE_NAME) VALUES('A2','K1','')");
    // A database of the version before.
    QSqlDatabase db = Engine::Database();
    // Dropping the text tables and the index and setting user_version to 7 leaves a database as
    // the upgrade expects to find it.
    for (const QString &sql : DocumentTextIndex::DropStatements())
        Exec(sql);
    Exec("DROP TABLE KX_DOCTEXT_FILE_TABLE");
    Exec("DROP TABLE KX_DOCTEXT_PAGE_TABLE");
    Exec("PRAGMA user_version = 7");
    QString error;
    QVERIFY2(Schema::Upgrade(db, NoProgress(), &error), qPrintable(error));
    QVERIFY(DocumentTextIndex::Exists(db));
    // The upgrade queues every stored file with a title: A1 and D1. The untitled A2 is left out.
    QCOMPARE(DocumentText::WaitingCount(db), 2);
    QCOMPARE(StateOf("A1"), QString("W"));
    QCOMPARE(StateOf("D1"), QString("W"));
    // Not again the next time.
    QVERIFY(Schema::Upgrade(db, NoProgress(), &error));
    QCOMPARE(Value("SELECT COUNT(*) FROM KX_DOCTEXT_FILE_TABLE").toInt(), 2);
}

void TestDocText::rebuildKeepsThePages()
{
    EMBEDDED_ONLY("the text of attached files is indexed and searched in the embedded engine; the server's "
                  "full text is not in this version");
    TestEnv env;
    ArchiveWorld();
    Attach(kArchiveFiles, "K1", "A1", "甲.pdf", TextPdf({{"第一页"}, {"招标方案"}}));
    IndexAll();
    QString error;
    // Rebuilding the full-text index reads the attachment pages from their table, so the page 2
    // hit remains.
    QVERIFY2(FullTextIndex::Rebuild(Engine::Database(), NoProgress(), &error), qPrintable(error));
    QCOMPARE(Hits("招标"), QStringList{"A1@2: 电子文档: 甲.pdf, 第 2 页"});
    QVERIFY2(FullTextIndex::Optimize(Engine::Database(), &error), qPrintable(error));
    // A repair copies every row into a new file, and the index is built there from the pages.
    const Engine::TRebuildResult rebuilt = Engine::Rebuild(NoProgress());
    QVERIFY2(rebuilt.swapped, qPrintable(rebuilt.error));
    QCOMPARE(Hits("招标"), QStringList{"A1@2: 电子文档: 甲.pdf, 第 2 页"});
    // The triggers came back with the index: a deletion still takes the text along.
    Exec("DELETE FROM KX_MARCHIVE_MASTER_FILE_TABLE");
    QVERIFY(Hits("招标").isEmpty());
    CheckIndex();
}

void TestDocText::extractCommand()
{
    TestEnv env(false);
    QTemporaryDir dir;
    const QString pdf = dir.filePath("合同.pdf");
    WriteTestFile(pdf, TextPdf({{"第一页 说明"}, {"第二页 招标"}}));
    QProcess p;
    p.start(QStringLiteral(KX_PROGRAM), {"extract", pdf});
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitCode(), 0);
    // The extract command prints each page under a header and ends with a summary line of the file
    // name, its kind and the number of pages with text.
    QCOMPARE(QString::fromUtf8(p.readAllStandardOutput()),
             QString("==== 第 1 页 ====\n第一页说明\n==== 第 2 页 ====\n第二页招标\n合同.pdf: PDF文件, 2 页有文字\n"));
    const QString bad = dir.filePath("坏.pdf");
    WriteTestFile(bad, "%PDF-1.4 garbage");
    p.start(QStringLiteral(KX_PROGRAM), {"extract", bad});
    QVERIFY(p.waitForFinished(60000));
    // A damaged file gives exit code 1 and its reason on standard error, with nothing on standard
    // output.
    QCOMPARE(p.exitCode(), 1);
    QCOMPARE(QString::fromUtf8(p.readAllStandardError()), QString("坏.pdf: 文件已损坏,不能读取\n"));
}

QTEST_MAIN(TestDocText)
#include "tst_doctext.moc"
