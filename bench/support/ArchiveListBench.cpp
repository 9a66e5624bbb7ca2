/*
 * Sets up and draws the archive list used by the report benches. FillArchives inserts category 001
 * and the requested number of archive rows in one transaction, with texts, notes and dates that
 * vary with the row index. DrawArchiveListByHand draws the rows of an already opened query into a
 * PDF with QPainter. It takes the page layout from the template, and the column widths, captions
 * and font from the template's caption line. It returns how many pages it wrote.
 */
#include "support/ArchiveListBench.h"

#include "data/EngineUnit.h"
#include "data/KXQueryUnit.h"
#include "printing/ReportDrawUnit.h"

#include <QPainter>
#include <QPdfWriter>
#include <QSqlQuery>

bool FillArchives(int archives)
{
    QSqlDatabase db = Engine::Database();
    db.transaction();
    QSqlQuery q(db);
    q.exec("INSERT INTO KX_ARCHIVE_TYPE_TABLE(ARCHIVE_TYPE_ID,PRIOR_ID,ARCHIVE_TYPE_NAME,ORDER_ID) VALUES('001','G001','文书档案',1)");
    q.prepare("INSERT INTO KX_ARCHIVE_MASTER_TABLE (ARCHIVE_RECORD_ID, ARCHIVE_TYPE_ID, ARCHIVE_ID, ARCHIVE_NAME, "
              "TEXT_FIELD1, TEXT_FIELD2, TEXT_NOTE, DATE_FIELD1) VALUES (?,'001',?,?,?,?,?,?)");
    // For i = 13: ID A000000000013, number WS-000013, 内部 (13 is not a multiple of 3), no note (nor
    // is it a multiple of 7), and date 2023-02-14.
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

int DrawArchiveListByHand(const QString &path, TKXQuery &query, const TReportTemplate &layout, int rowsPerPage)
{
    // Matched by index to the caption cells, so Lines[3] needs at least seven cells; the empty
    // first slot is the row-number column.
    const QStringList fields{QString(), "ARCHIVE_ID", "ARCHIVE_NAME", "DATE_FIELD1", "TEXT_FIELD1", "TEXT_FIELD2", "TEXT_NOTE"};
    const TReportLine &captions = layout.Lines[3];
    QPdfWriter writer(path);
    writer.setResolution(300);
    writer.setPageLayout(ReportDraw::PageLayoutOf(layout));
    QPainter painter(&writer);
    const QFont font = FontOf(captions.Cells[0].Font);
    int pages = 0;
    const int rows = query.RecordCount();
    // Each page takes up to rowsPerPage rows; every page after the first starts with newPage, and
    // no rows means no pages drawn and a return of 0.
    for (int first = 0; first < rows; first += rowsPerPage) {
        if (pages++ > 0)
            writer.newPage();
        painter.setTransform(ReportDraw::PageTransform(writer.logicalDpiX(), writer.logicalDpiY()));
        painter.setFont(font);
        int top = layout.TopMargin();
        painter.drawText(QRect(layout.LeftMargin(), top, 650, 34), Qt::AlignCenter, "市档案馆");
        painter.drawText(QRect(layout.LeftMargin(), top + 34, 650, 30), Qt::AlignCenter, "档案目录");
        // Moves past the two title bands of 34 and 30 and a gap of 22, which is 86 down from the
        // top margin.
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
        // The page total is the ceiling of rows over rows per page: 10000 rows at 30 a page gives
        // 334.
        painter.drawText(QRect(layout.LeftMargin(), top, 650, 26), Qt::AlignCenter,
                         QString("第 %1/%2 页").arg(QString::number(pages), QString::number((rows + rowsPerPage - 1) / rowsPerPage)));
    }
    painter.end();
    return pages;
}

