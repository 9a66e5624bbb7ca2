// A 10,000-row archive list filled into the shipped archive-list template and written as a PDF,
// beside the same pages drawn by hand with QPainter: the same rows read through the same query
// (opened afresh for each), the same texts, ruling and page breaks, into the same PDF writer.
// The two take turns; each keeps its best round. Prints pages per second and processor time.
#include "data/EngineUnit.h"
#include "data/KXQueryUnit.h"
#include "data/SchemaUnit.h"
#include "data/SessionUnit.h"
#include "fields/FieldDefinitionLogic.h"
#include "printing/DefaultLayoutsLogic.h"
#include "printing/PrintRequestLogic.h"
#include "printing/ReportDrawUnit.h"
#include "printing/ReportRunTimeLogic.h"
#include "printing/ReportStreamLogic.h"
#include "records/ArchiveRegisterLogic.h"
#include "support/BenchSupport.h"

#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <cstdio>

namespace {

constexpr int kRounds = 3;

bool Fill(int archives)
{
    QSqlDatabase db = Engine::Database();
    db.transaction();
    QSqlQuery q(db);
    q.exec("INSERT INTO KX_ARCHIVE_TYPE_TABLE(ARCHIVE_TYPE_ID,PRIOR_ID,ARCHIVE_TYPE_NAME,ORDER_ID) VALUES('001','G001','文书档案',1)");
    q.prepare("INSERT INTO KX_ARCHIVE_MASTER_TABLE (ARCHIVE_RECORD_ID, ARCHIVE_TYPE_ID, ARCHIVE_ID, ARCHIVE_NAME, "
              "TEXT_FIELD1, TEXT_FIELD2, TEXT_NOTE, DATE_FIELD1) VALUES (?,'001',?,?,?,?,?,?)");
    for (int i = 0; i < archives; ++i) {
        q.addBindValue(QString("A%1").arg(i, 12, 10, QChar('0')));
        q.addBindValue(QString("WS-%1").arg(i, 6, 10, QChar('0')));
        q.addBindValue(QString("关于第%1项工作的文件材料").arg(i));
        q.addBindValue(i % 3 ? "内部" : "秘密");
        q.addBindValue(QString("库房%1柜").arg(i % 50));
        q.addBindValue(i % 7 ? QString() : QString("待归档"));
        q.addBindValue(QString("2023-%1-%2").arg(QString::number(i % 12 + 1).rightJustified(2, u'0'),
                                                 QString::number(i % 28 + 1).rightJustified(2, u'0')));
        if (!q.exec())
            return false;
    }
    return db.commit();
}

// The reference: every page drawn straight with QPainter from the query's rows, with the
// template's column widths, line heights and page breaks already known.
int DrawByHand(const QString &path, TKXQuery &query, const TReportTemplate &layout, int rowsPerPage)
{
    const QStringList fields{QString(), "ARCHIVE_ID", "ARCHIVE_NAME", "DATE_FIELD1", "TEXT_FIELD1", "TEXT_FIELD2", "TEXT_NOTE"};
    const TReportLine &captions = layout.Lines[3];
    QPdfWriter writer(path);
    writer.setResolution(300);
    writer.setPageLayout(ReportDraw::PageLayoutOf(layout));
    QPainter painter(&writer);
    const QFont font = FontOf(captions.Cells[0].Font);
    int pages = 0;
    const int rows = query.RecordCount();
    for (int first = 0; first < rows; first += rowsPerPage) {
        if (pages++ > 0)
            writer.newPage();
        painter.setTransform(ReportDraw::PageTransform(writer.logicalDpiX(), writer.logicalDpiY()));
        painter.setFont(font);
        int top = layout.TopMargin();
        painter.drawText(QRect(layout.LeftMargin(), top, 650, 34), Qt::AlignCenter, "市档案馆");
        painter.drawText(QRect(layout.LeftMargin(), top + 34, 650, 30), Qt::AlignCenter, "档案目录");
        top += 34 + 30 + 22;
        int left = layout.LeftMargin();
        for (const TReportCell &c : captions.Cells) {
            painter.drawRect(left, top, c.Width, 26);
            painter.drawText(QRect(left, top, c.Width, 26), Qt::AlignCenter, c.Text);
            left += c.Width;
        }
        top += 26;
        for (int row = first; row < qMin(rows, first + rowsPerPage); ++row) {
            left = layout.LeftMargin();
            for (int i = 0; i < fields.size(); ++i) {
                const int width = captions.Cells[i].Width;
                const QString text = i == 0 ? QString::number(row + 1) : query.ValueAt(row, fields[i]).toString();
                painter.drawRect(left, top, width, 22);
                painter.drawText(QRect(left + 6, top, width - 12, 22), Qt::AlignVCenter | Qt::TextWordWrap, text);
                left += width;
            }
            top += 22;
        }
        painter.drawText(QRect(layout.LeftMargin(), top, 650, 26), Qt::AlignCenter,
                         QString("第 %1/%2 页").arg(QString::number(pages), QString::number((rows + rowsPerPage - 1) / rowsPerPage)));
    }
    painter.end();
    return pages;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QFont::insertSubstitution(QStringLiteral("宋体"), QStringLiteral("AR PL UMing CN"));
    const QStringList args = app.arguments();
    const int archives = args.size() > 1 ? args.at(1).toInt() : 10000;
    QTemporaryDir temp;
    const QString out = args.size() > 2 ? args.at(2) : temp.path();
    QTemporaryDir dir;
    qputenv("KX_SETTINGS_DIR", QDir(dir.path()).filePath("settings").toUtf8());
    DataPath = dir.path();
    QString error;
    if (!Engine::Connect(dir.path(), &error) || !Schema::Create(Engine::Database(), &error) || archives < 1 || !Fill(archives)) {
        std::fprintf(stderr, "database: %s\n", qPrintable(error));
        return 1;
    }
    FieldDefinitions::EnsureStored("001", false);
    // Each contender opens the list afresh, so that neither finds the other's rows read already.
    auto openList = [](TKXQuery &query) {
        query.SetDatabaseName(kDatabaseName);
        ArchiveRegister::SetUpQuery(query, LoadFieldDefinitions("001", false), false);
        query.SetSql(ArchiveRegister::ListSql(ArchiveRegister::WhereCondition({}, ArchiveRegister::CategoryCondition("001")))
                     + ArchiveRegister::kDefaultSort);
        return query.OpenQuery();
    };

    int pages = 0;
    int refPages = 0;
    TTiming fill, pdf;
    auto ours = [&] {
        TKXQuery query;
        if (!openList(query))
            return;
        TQueryDataSet rows(&query);
        const TPrintRequest request = PrintRequests::ArchiveList("001", &rows);
        TReportTemplate layout = DefaultLayouts::Layout("200700000007");
        ReportRunTime::ConvertPlaceholders(layout, request.SingleFields);
        ReportRunTime::TBuildResult built;
        const TTiming filled = BestTimed(1, [&] {
            TQtTextMeasurer measure;
            ReportRunTime::TReportBuilder builder(measure);
            builder.Script = request.DataSetLines;
            builder.DataSets = request.DataSets;
            builder.SetVariable("单位名称", "市档案馆");
            built = builder.Build(layout);
        });
        bool written = false;
        const TTiming drawn = BestTimed(1, [&] { written = ReportDraw::WritePdf(QDir(out).filePath("ours.pdf"), built.Pages); });
        if (!built.Ok || !written) {
            std::fprintf(stderr, "report failed\n");
            return;
        }
        pages = int(built.Pages.size());
        if (pages > 0 && (fill.wall == 0 || filled.wall + drawn.wall < fill.wall + pdf.wall)) {
            fill = filled;
            pdf = drawn;
        }
    };
    auto byHand = [&] {
        TKXQuery query;
        if (!openList(query) || pages == 0)
            return;
        refPages = DrawByHand(QDir(out).filePath("reference.pdf"), query, DefaultLayouts::Layout("200700000007"),
                              (archives + pages - 1) / pages);
    };
    TTiming reference{1e18, 0};
    for (int round = 0; round < kRounds; ++round) {
        ours();
        const TTiming t = BestTimed(1, byHand);
        if (t.wall < reference.wall)
            reference = t;
    }
    if (pages == 0 || refPages != pages)
        return 1;
    const double oursWall = fill.wall + pdf.wall;
    std::printf("%d archives, %d pages (%d rows a page); best of %d rounds in turn\n", archives, pages,
                (archives + pages - 1) / pages, kRounds);
    std::printf("template: fill %.0f ms + PDF %.0f ms = %.0f ms, %.1f pages/s (processor %.0f + %.0f ms)\n", fill.wall,
                pdf.wall, oursWall, pages * 1000.0 / oursWall, fill.cpu, pdf.cpu);
    std::printf("by hand with QPainter: %.0f ms, %.1f pages/s (processor %.0f ms)\n", reference.wall,
                refPages * 1000.0 / reference.wall, reference.cpu);
    std::printf("ratio (template time / by hand): x%.2f   processor time x%.2f   (target at most 1.2)\n",
                oursWall / reference.wall, (fill.cpu + pdf.cpu) / reference.cpu);
    return 0;
}
