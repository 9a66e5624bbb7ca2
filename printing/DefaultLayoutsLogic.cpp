/*
 * Builds the shipped default report templates in code. Layout picks a layout by source file name
 * and drives a Builder, which appends TReportLine rows of TReportCell cells to one
 * TReportTemplate. Table and card produce the recurring caption-over-detail and label-value
 * shapes. done() then runs ReportLayout::Update with EstimatedMeasurer, so the returned template
 * already carries sizes. Each cell is first described as a C, usually by positional brace lists,
 * and in every layout the widths of a row add up to Builder::width().
 */
#include "printing/DefaultLayoutsLogic.h"

#include "printing/ReportLayoutLogic.h"

namespace DefaultLayouts {

namespace {

constexpr int kCaptionBack = 0xE8E8E8;

// Brace lists fill the fields in declaration order: text, width, alignment, points, bold, ruled,
// background, barcode. A list that stops early keeps the defaults for the remaining fields, so
// such a cell is ruled, white and has no barcode.
struct C {
    QString Text;
    int Width;
    int Align = 0; // 0 left, 1 centre, 2 right
    int Points = 10;
    bool Bold = false;
    bool Ruled = true;
    int Back = kWhite;
    int Barcode = bcNone;
};

// Caption cells are centred, 10-point, bold, ruled and on kCaptionBack. Plain cells below are
// unruled, not bold and white, with the alignment given.
C Caption(const QString &text, int width) { return {text, width, 1, 10, true, true, kCaptionBack}; }
C Plain(const QString &text, int width, int align = 0) { return {text, width, align, 10, false, false}; }

// Template sizes without the fonts a machine has: one line per text, wrapped by an estimate.
class EstimatedMeasurer : public TTextMeasurer {
public:
    // Each character is taken to be as wide as the absolute font height. With a height of 13 and a
    // width of 100, ten characters make 130, which rounds up to 2 lines of 15, giving 30. Empty
    // text still counts as one line, and qMax keeps a zero width from dividing by zero.
    int TextHeight(const TFontRecord &font, const QString &text, int width) override
    {
        const int line = std::abs(font.Height) + 2;
        const int chars = int(text.size()) * std::abs(font.Height);
        return line * qMax(1, (chars + qMax(1, width) - 1) / qMax(1, width));
    }
};

class Builder {
public:
    // A4 (code 9), portrait (1) or landscape (2), margins of 20 mm left and top, 10 right, 15 below.
    explicit Builder(int orientation = 1)
    {
        t.SetPaper(9, orientation, 0, 0);
        t.SetMarginsMm(20, 20, 10, 15);
    }
    // Between the margins: 650 pixels on portrait A4, 964 on landscape.
    int width() const { return t.PageWidth - t.LeftMargin() - t.RightMargin(); }

    // Every cell gets a fresh id from the template, and Ruled switches all four of its borders
    // together. height is stored as SetHeight unchanged. Returning the builder lets Table chain
    // two calls.
    Builder &line(const QList<C> &cells, int height = 0)
    {
        TReportLine l;
        l.SetHeight = height;
        for (const C &c : cells) {
            TReportCell cell;
            cell.Id = t.NewId();
            cell.Text = c.Text;
            cell.Width = c.Width;
            cell.HAlign = c.Align;
            cell.Font.SetPointSize(c.Points);
            cell.Font.Weight = c.Bold ? 700 : 400;
            cell.BackColor = c.Back;
            cell.Barcode = c.Barcode;
            for (TCellBorder &b : cell.Borders)
                b.On = c.Ruled;
            l.Cells << cell;
        }
        t.Lines << l;
        return *this;
    }
    // The organisation, the title and the print date above a list.
    Builder &heading(const QString &title, bool withDate = true)
    {
        line({{QStringLiteral("<单位名称>"), width(), 1, 16, true, false}}, 34);
        line({{title, width(), 1, 14, true, false}}, 30);
        // The date row is 80 + 200 + (width() − 280) wide, so like the two centred lines above it,
        // it spans the full width.
        if (withDate)
            line({Plain(QStringLiteral("打印日期:"), 80, 2), Plain(QStringLiteral("<DATE>"), 200), Plain(QString(), width() - 280)});
        return *this;
    }
    Builder &pageNumber() { return line({Plain(QStringLiteral("<PAGENUM/>"), width(), 1)}, 26); }
    // Label and value pairs of an archive card.
    Builder &card(const QList<QPair<QString, QString>> &pairs)
    {
        QList<C> cells;
        // On portrait paper, width() is 650. One pair gives a value cell of 550, so 100 + 550; two
        // pairs give 225 each, so 2 × (100 + 225) = 650. The sizes assume one or two pairs.
        const int value = pairs.size() == 1 ? width() - 100 : width() / 2 - 100;
        for (const auto &[label, field] : pairs) {
            cells << Caption(label, 100);
            // The field name is wrapped in braces, unlike the square-bracketed table placeholders.
            // C's defaults leave the cell ruled, white and left aligned.
            cells << C{u'{' + field + u'}', value};
        }
        return line(cells, 24);
    }
    Builder &gap() { return line({Plain(QString(), width())}, 10); }
    // Call this last: the update sees only the lines appended so far, and the caller gets the
    // template by value.
    TReportTemplate done()
    {
        EstimatedMeasurer measure;
        ReportLayout::Update(t, measure);
        return t;
    }

private:
    TReportTemplate t;
};

// A caption line and the detail line below it: title, width and placeholder per column.
struct Column {
    QString Title;
    int Width;
    QString Detail;
    int Align = 0;
};

void Table(Builder &b, const QList<Column> &columns)
{
    QList<C> captions, details;
    for (const Column &c : columns) {
        captions << Caption(c.Title, c.Width);
        details << C{c.Detail, c.Width, c.Align};
    }
    b.line(captions, 26).line(details, 22);
}

const QString kNumber = QStringLiteral("<序号>");

} // namespace

TReportTemplate Layout(const QString &sourceFile)
{
    // The archive list across the page: on portrait paper an ordinary row wrapped to five lines.
    Builder b(sourceFile == QLatin1StringView("200700000007") ? 2 : 1);
    // These widths add up to 964, the landscape width, which is why only this name gets
    // orientation 2. The other tables add up to 650.
    if (sourceFile == QLatin1StringView("200700000007")) {
        b.heading(QStringLiteral("档案目录"));
        Table(b, {{QStringLiteral("序号"), 56, kNumber, 1},
                  {QStringLiteral("档案编号"), 124, QStringLiteral("[档案编号]")},
                  {QStringLiteral("档案名称"), 330, QStringLiteral("[档案名称]")},
                  {QStringLiteral("档案日期"), 84, QStringLiteral("[档案日期]"), 1},
                  {QStringLiteral("保密等级"), 70, QStringLiteral("[保密等级]"), 1},
                  {QStringLiteral("存放位置"), 110, QStringLiteral("[存放位置]")},
                  {QStringLiteral("备注"), 190, QStringLiteral("[档案备注]")}});
        b.pageNumber();
    } else if (sourceFile == QLatin1StringView("200700000008")) {
        b.heading(QStringLiteral("档案明细资料查询表"));
        Table(b, {{QStringLiteral("序号"), 40, kNumber, 1},
                  {QStringLiteral("资料编号"), 140, QStringLiteral("[资料编号]")},
                  {QStringLiteral("资料名称"), 330, QStringLiteral("[资料名称]")},
                  {QStringLiteral("备注"), 140, QStringLiteral("[备注]")}});
        b.pageNumber();
    } else if (sourceFile == QLatin1StringView("200700000009")) {
        b.heading(QStringLiteral("卷内文件目录"), false);
        b.card({{QStringLiteral("档案编号"), QStringLiteral("档案编号")}, {QStringLiteral("档案日期"), QStringLiteral("档案日期")}});
        b.card({{QStringLiteral("档案名称"), QStringLiteral("档案名称")}});
        b.card({{QStringLiteral("保密等级"), QStringLiteral("保密等级")}, {QStringLiteral("存放位置"), QStringLiteral("存放位置")}});
        b.gap();
        Table(b, {{QStringLiteral("序号"), 40, kNumber, 1},
                  {QStringLiteral("资料编号"), 140, QStringLiteral("[资料编号]")},
                  {QStringLiteral("资料名称"), 330, QStringLiteral("[资料名称]")},
                  {QStringLiteral("备注"), 140, QStringLiteral("[备注]")}});
        b.pageNumber();
    } else if (sourceFile == QLatin1StringView("200700000011")) {
        b.heading(QStringLiteral("档案借阅登记表"));
        Table(b, {{QStringLiteral("序号"), 36, kNumber, 1},
                  {QStringLiteral("借阅编号"), 80, QStringLiteral("[借阅编号]")},
                  {QStringLiteral("档案编号"), 90, QStringLiteral("[档案编号]")},
                  {QStringLiteral("档案名称"), 160, QStringLiteral("[档案名称]")},
                  {QStringLiteral("借阅人员"), 70, QStringLiteral("[借阅人员]")},
                  {QStringLiteral("借阅日期"), 72, QStringLiteral("[借阅日期]"), 1},
                  {QStringLiteral("归还期限"), 72, QStringLiteral("[归还期限]"), 1},
                  {QStringLiteral("归还日期"), 70, QStringLiteral("[归还日期]"), 1}});
        b.pageNumber();
    } else if (sourceFile == QLatin1StringView("200700000010")) {
        b.heading(QStringLiteral("档案借阅单"), false);
        b.card({{QStringLiteral("档案编号"), QStringLiteral("档案编号")}, {QStringLiteral("档案日期"), QStringLiteral("档案日期")}});
        b.card({{QStringLiteral("档案名称"), QStringLiteral("档案名称")}});
        b.card({{QStringLiteral("保密等级"), QStringLiteral("保密等级")}, {QStringLiteral("存放位置"), QStringLiteral("存放位置")}});
        b.card({{QStringLiteral("档案备注"), QStringLiteral("档案备注")}});
        b.gap();
        Table(b, {{QStringLiteral("序号"), 40, kNumber, 1},
                  {QStringLiteral("借阅编号"), 100, QStringLiteral("[借阅编号]")},
                  {QStringLiteral("借阅人员"), 90, QStringLiteral("[借阅人员]")},
                  {QStringLiteral("借阅日期"), 90, QStringLiteral("[借阅日期]"), 1},
                  {QStringLiteral("归还期限"), 90, QStringLiteral("[归还期限]"), 1},
                  {QStringLiteral("归还日期"), 90, QStringLiteral("[归还日期]"), 1},
                  {QStringLiteral("借阅备注"), 150, QStringLiteral("[借阅备注]")}});
        b.line({Plain(QStringLiteral("经办人:"), 80, 2), Plain(QString(), 245), Plain(QStringLiteral("借阅人签字:"), 100, 2),
                Plain(QString(), 225)},
               34);
        b.pageNumber();
    } else if (sourceFile == QLatin1StringView("200700000012")) {
        // One box label a row, cut apart along the rules: the number large, the barcode of the
        // number for a scanner.
        b.line({Caption(QStringLiteral("档案编号"), 130), Caption(QStringLiteral("档案名称"), 220),
                Caption(QStringLiteral("年度"), 60), Caption(QStringLiteral("保管期限"), 70), Caption(QStringLiteral("条码"), 170)},
               26);
        // Because fields go by position, the number is 14-point, bold and centred. The last cell
        // is 9-point, ruled and white, with bcCode128 over the same "[档案编号]" as the first. This
        // layout adds no heading and no page number.
        b.line({{QStringLiteral("[档案编号]"), 130, 1, 14, true},
                {QStringLiteral("[档案名称]"), 220, 0, 12},
                {QStringLiteral("[年度]"), 60, 1, 12},
                {QStringLiteral("[保管期限]"), 70, 1, 12},
                {QStringLiteral("[档案编号]"), 170, 1, 9, false, true, kWhite, bcCode128}},
               84);
    } else {
        // An unknown name returns a default-constructed template and skips done(), so no layout
        // update runs on it.
        return TReportTemplate();
    }
    return b.done();
}

} // namespace DefaultLayouts
