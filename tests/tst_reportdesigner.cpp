// The designer's editing commands and window, and the way built pages reach the screen, a PDF
// file or a printer.
#include "controls/SelectItemFormUnit.h"
#include "controls/KXDBEditUnit.h"
#include "controls/KXEditUnit.h"
#include "data/EngineUnit.h"
#include "data/KXFun.h"
#include "data/SessionUnit.h"
#include "printing/CreportFormUnit.h"
#include "printing/NewTableFormUnit.h"
#include "printing/PreviewUnit.h"
#include "printing/ReportDrawUnit.h"
#include "printing/ReportControlUnit.h"
#include "printing/ReportEditLogic.h"
#include "printing/ReportLayoutLogic.h"
#include "printing/ReportRunTimeUnit.h"
#include "printing/ReportStreamLogic.h"
#include "printing/SavePrintTableEditFormUnit.h"
#include "printing/SavePrintTableFormUnit.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPageSize>
#include <QPushButton>
#include <QRandomGenerator>
#include <QPrintDialog>
#include <QTest>

using namespace ReportEdit;

namespace {

class LineMeasurer : public TTextMeasurer {
public:
    int TextHeight(const TFontRecord &font, const QString &text, int) override
    {
        // QString::split keeps empty parts, so empty text still counts as one line; "上\n下" in a
        // 16-high font measures 2 × 18 = 36.
        return (std::abs(font.Height) + 2) * int(text.split(u'\n').size());
    }
};

// rows x columns cells of width each, texts "r,c".
TReportTemplate Grid(int rows, int columns, int width = 100)
{
    // Builds a grid of one-line cells. The layout runs before returning, so tests can read
    // rectangles, tops and lefts right away.
    TReportTemplate t;
    for (int r = 0; r < rows; ++r) {
        TReportLine line;
        for (int c = 0; c < columns; ++c) {
            TReportCell cell;
            // Ids come from the template, and tests address cells by these ids through IdAt rather
            // than by position.
            cell.Id = t.NewId();
            cell.Width = width;
            cell.Text = QString::number(r) + u',' + QString::number(c);
            line.Cells << cell;
        }
        t.Lines << line;
    }
    LineMeasurer measure;
    ReportLayout::Update(t, measure);
    return t;
}

// Maps a position to an id. Commands shift positions, so tests call it again after each edit
// instead of keeping ids from an earlier layout.
int IdAt(const TReportTemplate &t, int line, int cell) { return t.Lines[line].Cells[cell].Id; }

// One 1×2 template, written once per page with only its first cell's text changed. The pages
// differ only in that text and reach the preview as stream bytes; 3 gives pages with the numbers 1
// to 3.
QList<QByteArray> ListPages(int count)
{
    TReportTemplate t = Grid(1, 2);
    QList<QByteArray> pages;
    for (int i = 1; i <= count; ++i) {
        t.Lines[0].Cells[0].Text = QString("第%1页的内容").arg(i);
        pages << ReportStream::Write(t);
    }
    return pages;
}

// Index "001" and kind "M" are the values that the register query later filters on. The two single
// fields are what fill the designer's field list of two entries.
TPrintRequest Request()
{
    TPrintRequest r;
    r.Index = "001";
    r.Type = "M";
    r.Storage.Directory = DataPath;
    r.SingleFields = {{"ARCHIVE_ID", "档案编号", "M", true, true}, {"ARCHIVE_NAME", "档案名称", "M", true, true}};
    return r;
}

// The choice window of "打开" and "另存为": the option, then OK.
void AnswerChoice(int option)
{
    // The option is counted from 1 while SetItemIndex takes a list index, so option 1 selects
    // index 0.
    OnNextModal([option](QDialog *d) {
        auto *choice = qobject_cast<TSelectItemQueryForm *>(d);
        QVERIFY(choice);
        QCOMPARE(choice->windowTitle(), QString("操作选择窗口"));
        choice->SetItemIndex(option - 1);
        choice->button_ok->click();
    });
}

} // namespace

// QtTest runs these private slots in order. printOnAQueue_data supplies rows, and printOnAQueue
// runs once per row.
class TestReportDesigner : public QObject {
    Q_OBJECT
private slots:
    void newTableSharesThePageWidth();
    void linesAndCells();
    void addedCellFitsTheLine();
    void mergeThreeCellsAndKeepThemThroughTheStream();
    void mergeRefusesUnevenEdges();
    void splitCellVertically();
    void anyCommandSequenceKeepsTheTemplateSound();
    void layoutHeights();
    void textStaysInItsCell();
    void designerCommands();
    void designerSavesAndOpensThroughTheRegister();
    void previewPagesAndPdf();
    void printOnAQueue_data();
    void printOnAQueue();
    void paperOfTheTemplate();
};

void TestReportDesigner::newTableSharesThePageWidth()
{
    TReportTemplate t;
    QVERIFY(NewTable(t, 10, 6));
    QCOMPARE(t.Lines.size(), 10);
    // (758 - 72 - 36) / 6 rounded.
    for (const TReportLine &line : t.Lines) {
        QCOMPARE(line.Cells.size(), 6);
        QCOMPARE(line.Cells[3].Width, 108);
    }
    // A template that already has lines refuses a second new table and keeps its 10 lines.
    QVERIFY(!NewTable(t, 2, 2));
    QCOMPARE(t.Lines.size(), 10);
}

void TestReportDesigner::linesAndCells()
{
    TReportTemplate t = Grid(2, 3);
    QVERIFY(InsertLine(t, {IdAt(t, 1, 2)}));
    QCOMPARE(t.Lines.size(), 3);
    QCOMPARE(t.Lines[1].Cells[0].Text, QString()); // the copy takes the layout, not the texts
    QCOMPARE(t.Lines[2].Cells[0].Text, QString("1,0"));
    // Appending a line is refused for a selection of two cells, and accepted for an empty one.
    QVERIFY(!AddLine(t, {IdAt(t, 0, 0), IdAt(t, 0, 1)}));
    QVERIFY(AddLine(t, {}));
    QCOMPARE(t.Lines.size(), 4);
    // The new cell goes before the selected one, so "0,1" moves from index 1 to index 2.
    QVERIFY(InsertCell(t, {IdAt(t, 0, 1)}));
    QCOMPARE(t.Lines[0].Cells.size(), 4);
    QCOMPARE(t.Lines[0].Cells[2].Text, QString("0,1"));
    QVERIFY(!AddCell(t, {}));
    QVERIFY(AddCell(t, {IdAt(t, 3, 0)}));
    QCOMPARE(t.Lines[3].Cells.size(), 4);
    // Deleting every cell of a line takes the line too.
    QVERIFY(DeleteCells(t, {IdAt(t, 3, 0), IdAt(t, 3, 1), IdAt(t, 3, 2), IdAt(t, 3, 3)}));
    QCOMPARE(t.Lines.size(), 3);
    QVERIFY(DeleteLines(t, {IdAt(t, 0, 0), IdAt(t, 2, 1)}));
    QCOMPARE(t.Lines.size(), 1);
}

void TestReportDesigner::addedCellFitsTheLine()
{
    // A4 without a printer: 758 wide, margins 72 and 36, so a line has 650 pixels.
    TReportTemplate t;
    QVERIFY(NewTable(t, 2, 1));
    auto lineEnd = [&t](int line) {
        int end = t.LeftMargin();
        for (const TReportCell &cell : t.Lines[line].Cells)
            end += cell.Width;
        return end;
    };
    // 758 − 36 = 722, which is the left margin 72 plus the 650 a new table fills.
    const int rightEdge = t.PageWidth - t.RightMargin();
    QCOMPARE(lineEnd(0), rightEdge);
    // The line is full: the last cell shares its width.
    QVERIFY(AddCell(t, {IdAt(t, 0, 0)}));
    QCOMPARE(t.Lines[0].Cells.size(), 2);
    QCOMPARE(t.Lines[0].Cells[1].Width, 325);
    QCOMPARE(lineEnd(0), rightEdge);
    // Room left: the copy takes at most that.
    t.Lines[1].Cells[0].Width = 500;
    QVERIFY(AddCell(t, {IdAt(t, 1, 0)}));
    QCOMPARE(t.Lines[1].Cells[1].Width, 150);
    QCOMPARE(lineEnd(1), rightEdge);
    QVERIFY(AddCell(t, {IdAt(t, 1, 0)}));
    QCOMPARE(lineEnd(1), rightEdge);
    QCOMPARE(t.Lines[1].Cells[2].Width, 75);
}

void TestReportDesigner::mergeThreeCellsAndKeepThemThroughTheStream()
{
    TReportTemplate t = Grid(3, 2);
    // Three cells of one column. Texts join from top to bottom, the first cell becomes the owner,
    // and the other two keep only an OwnerId back to it.
    QVERIFY(MergeCells(t, {IdAt(t, 0, 0), IdAt(t, 1, 0), IdAt(t, 2, 0)}));
    const TReportCell &owner = t.Lines[0].Cells[0];
    QCOMPARE(owner.Text, QString("0,01,02,0"));
    QCOMPARE(owner.MergedIds.size(), 2);
    QCOMPARE(t.Lines[2].Cells[0].Text, QString());
    QCOMPARE(t.Lines[2].Cells[0].OwnerId, owner.Id);

    // After the stream round trip the relations are checked against the ids of the read template,
    // so the test does not rest on ids keeping their values.
    const ReportStream::TReadResult back = ReportStream::Read(ReportStream::Write(t));
    QVERIFY(back.ok());
    const TReportTemplate &r = back.Template;
    QCOMPARE(r.Lines[0].Cells[0].MergedIds, (QList<int>{IdAt(r, 1, 0), IdAt(r, 2, 0)}));
    QCOMPARE(r.Lines[1].Cells[0].OwnerId, IdAt(r, 0, 0));

    // The owner spans its merged lines; deleting its line releases them.
    LineMeasurer measure;
    ReportLayout::Update(t, measure);
    // The owner's rectangle reaches the bottom of the last line it covers.
    QCOMPARE(t.Lines[0].Cells[0].Rect.Bottom, t.Lines[2].Rect.Bottom);
    QVERIFY(SplitCell(t, {owner.Id}));
    // An OwnerId of 0 means the cell has no owner.
    QCOMPARE(t.Lines[1].Cells[0].OwnerId, 0);
    QVERIFY(MergeCells(t, {IdAt(t, 0, 0), IdAt(t, 1, 0)}));
    QVERIFY(DeleteLines(t, {IdAt(t, 0, 1)}));
    QCOMPARE(t.Lines[0].Cells[0].OwnerId, 0);

    // Two cells of one line fuse into the first, their widths and texts together.
    TReportTemplate line = Grid(1, 3);
    QVERIFY(MergeCells(line, {IdAt(line, 0, 1), IdAt(line, 0, 2)}));
    QCOMPARE(line.Lines[0].Cells.size(), 2);
    QCOMPARE(line.Lines[0].Cells[1].Width, 200);
    QCOMPARE(line.Lines[0].Cells[1].Text, QString("0,10,2"));
}

void TestReportDesigner::mergeRefusesUnevenEdges()
{
    TReportTemplate t = Grid(2, 3);
    // The stream bytes from before serve as a snapshot: a refused command must leave the template
    // byte for byte the same.
    const QByteArray before = ReportStream::Write(t);
    QVERIFY(!MergeCells(t, {IdAt(t, 0, 0), IdAt(t, 0, 1), IdAt(t, 1, 0)}));
    QVERIFY(!MergeCells(t, {IdAt(t, 0, 0)}));
    QCOMPARE(ReportStream::Write(t), before);
}

void TestReportDesigner::splitCellVertically()
{
    TReportTemplate t = Grid(1, 2, 30);
    // 30 / 12 rounded: at most 3 parts.
    QVERIFY(SplitCellVertically(t, {IdAt(t, 0, 0)}, 5));
    QCOMPARE(t.Lines[0].Cells.size(), 4);
    for (int c = 0; c < 3; ++c)
        QCOMPARE(t.Lines[0].Cells[c].Width, 10);
    QVERIFY(!SplitCellVertically(t, {IdAt(t, 0, 0)}, 3)); // 10 pixels: one part only

    // An owner's parts each own a part of the merged cell below it; the last takes the rest.
    TReportTemplate m = Grid(2, 1, 100);
    QVERIFY(MergeCells(m, {IdAt(m, 0, 0), IdAt(m, 1, 0)}));
    // The owner's width of 100 splits as 33, 33 and 34. The merged line below is split the same
    // way, and each lower part is owned by the part above it.
    QVERIFY(SplitCellVertically(m, {IdAt(m, 0, 0)}, 3));
    QCOMPARE(m.Lines[0].Cells.size(), 3);
    QCOMPARE(m.Lines[1].Cells.size(), 3);
    QCOMPARE(m.Lines[0].Cells[2].Width, 34);
    for (int c = 0; c < 3; ++c)
        QCOMPARE(m.Lines[1].Cells[c].OwnerId, IdAt(m, 0, c));
}

void TestReportDesigner::anyCommandSequenceKeepsTheTemplateSound()
{
    // Commands on random selections, as a person clicking around would give them.
    QRandomGenerator random(20240601);
    LineMeasurer measure;
    TReportTemplate t = Grid(4, 4);
    for (int step = 0; step < 600; ++step) {
        QList<int> ids;
        for (const TReportLine &line : t.Lines) {
            for (const TReportCell &cell : line.Cells) {
                // Merged cells are left out of the pool of selectable ids.
                if (!cell.IsMerged())
                    ids << cell.Id;
            }
        }
        TSelection selected;
        // bounded(n + 1) yields 0..n, so empty selections are tried too. Ids may repeat within a
        // selection.
        const int count = ids.isEmpty() ? 0 : int(random.bounded(qMin<qsizetype>(4, ids.size()) + 1));
        for (int i = 0; i < count; ++i)
            selected << ids[random.bounded(int(ids.size()))];
        switch (random.bounded(9)) {
        case 0: InsertLine(t, selected); break;
        case 1: AddLine(t, selected); break;
        case 2: DeleteLines(t, selected); break;
        case 3: InsertCell(t, selected); break;
        case 4: AddCell(t, selected); break;
        case 5: DeleteCells(t, selected); break;
        case 6: MergeCells(t, selected); break;
        case 7: SplitCell(t, selected); break;
        // 2 + bounded(3) asks for 2, 3 or 4 parts.
        default: SplitCellVertically(t, selected, 2 + int(random.bounded(3))); break;
        }
        // Commands can delete every line. A fresh 3×3 grid lets the loop continue.
        if (t.Lines.isEmpty())
            t = Grid(3, 3);
        ReportLayout::Update(t, measure);
        // Every relation points at a cell that points back, and the stream keeps them.
        for (const TReportLine &line : t.Lines) {
            for (const TReportCell &cell : line.Cells) {
                if (cell.OwnerId) {
                    const TReportCell *owner = t.Cell(cell.OwnerId);
                    QVERIFY2(owner && owner->MergedIds.contains(cell.Id), qPrintable(QString::number(step)));
                }
                for (int id : cell.MergedIds)
                    QVERIFY2(t.Cell(id) && t.Cell(id)->OwnerId == cell.Id, qPrintable(QString::number(step)));
            }
        }
        const ReportStream::TReadResult back = ReportStream::Read(ReportStream::Write(t));
        QVERIFY2(back.ok(), qPrintable(QString::number(step)));
        auto cells = [](const TReportTemplate &r) {
            int n = 0;
            for (const TReportLine &line : r.Lines)
                n += int(line.Cells.size());
            return n;
        };
        // Only the total cell count is compared after the round trip, together with the read
        // succeeding.
        QCOMPARE(cells(back.Template), cells(t));
    }
}

void TestReportDesigner::layoutHeights()
{
    LineMeasurer measure;
    TReportTemplate t = Grid(2, 2);
    t.Lines[0].Cells[0].Text.clear();
    t.Lines[0].Cells[1].Borders[bsBottom].Width = 3;
    t.Lines[1].Cells[0].Text = "上\n下";
    t.Lines[1].SetHeight = 60;
    ReportLayout::Update(t, measure);
    // An empty cell: one line of its font (16 + 2 here) plus its borders plus 2.
    QCOMPARE(t.Lines[0].Cells[0].RequiredHeight, 18 + 2 + 2);
    QCOMPARE(t.Lines[0].Height(), 18 + 4 + 2);
    QCOMPARE(t.Lines[1].Height(), 60);
    QCOMPARE(t.Lines[1].Top, t.TopMargin() + 24);
    QCOMPARE(t.Lines[0].Cells[1].Left, t.LeftMargin() + 100);
    // Centred text: half of what the line gives more than the text needs.
    const TReportCell &c = t.Lines[1].Cells[0];
    // Two text lines need 36 of the 60, so the text starts (60 − 36) / 2 = 12 below the cell top.
    QCOMPARE(c.TextRect.Top - c.Rect.Top, (60 - 36) / 2);
    QCOMPARE(c.TextRect.Left, c.Rect.Left + 6);

    // An owner whose text needs more than its lines give makes the lowest merged line higher.
    TReportTemplate m = Grid(2, 1);
    QVERIFY(MergeCells(m, {IdAt(m, 0, 0), IdAt(m, 1, 0)}));
    m.Lines[0].Cells[0].Text = "一\n二\n三\n四";
    ReportLayout::Update(m, measure);
    // Four lines need 4 × 18 + 2 + 2 = 76. The two merged lines together must reach that.
    QCOMPARE(m.Lines[0].Height() + m.Lines[1].Height(), 4 * 18 + 2 + 2);
}

void TestReportDesigner::textStaysInItsCell()
{
    // Too much text for a low line, and a word wider than its cell.
    TReportTemplate t = Grid(1, 3, 80);
    t.Lines[0].SetHeight = 30;
    // Texts are cleared and borders turned off so that only the middle cell's text can put ink on
    // the page.
    for (TReportCell &cell : t.Lines[0].Cells) {
        cell.Text.clear();
        for (TCellBorder &border : cell.Borders)
            border.On = false;
    }
    TReportCell &full = t.Lines[0].Cells[1];
    full.Text = "WWWWWWWWWWWWWWWWWWWW\n第二行\n第三行\n第四行";
    LineMeasurer measure;
    ReportLayout::Update(t, measure);
    // The image covers the three cells of 80 (240 pixels) past the left margin, with room to
    // spare, so ink that leaks out would land inside the image.
    QImage page(t.LeftMargin() + 400, t.TopMargin() + 200, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    ReportDraw::DrawTemplate(painter, t, ReportDraw::TMode::Print);
    painter.end();
    const TRectI &r = full.Rect;
    int inside = 0;
    for (int y = 0; y < page.height(); ++y) {
        for (int x = 0; x < page.width(); ++x) {
            if (page.pixel(x, y) == qRgb(255, 255, 255))
                continue;
            // Ink must lie inside the cell's half-open rectangle; the message names the offending
            // pixel.
            QVERIFY2(x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom,
                     qPrintable(QString("ink at %1,%2").arg(QString::number(x), QString::number(y))));
            ++inside;
        }
    }
    // A run that drew nothing would otherwise pass.
    QVERIFY(inside > 0);
}

void TestReportDesigner::designerCommands()
{
    // TestEnv collects the messages and answers in env.ui, which the checks below read instead of
    // real message boxes.
    TestEnv env;
    TCreportForm designer(Request());
    designer.show();
    QCOMPARE(designer.windowTitle(), QString("报表设置"));
    // The border command with nothing selected only warns.
    designer.Action("actBorder")->trigger();
    QCOMPARE(env.ui.messages.last().caption, QString("警告"));
    QCOMPARE(env.ui.last(), QString("请选择单元格!!!"));

    OnNextModal([](QDialog *d) {
        auto *size = qobject_cast<TNewTableForm *>(d);
        QVERIFY(size);
        QCOMPARE(size->windowTitle(), QString("请输入表格的行列的数目"));
        QCOMPARE(size->EditRows->text(), QString("10"));
        size->EditRows->setText("3");
        size->EditColumns->setText("2");
        size->button_ok->click();
    });
    designer.Action("actNewTable")->trigger();
    QCOMPARE(designer.ReportControl->Template().Lines.size(), 3);
    // A second new table is refused while one is being edited.
    designer.Action("actNewTable")->trigger();
    QCOMPARE(env.ui.last(), QString("关闭正在编辑的报表后，才能建立新表格。"));
    QCOMPARE(env.ui.messages.last().caption, QString("警告"));

    // A field chosen from the list becomes the selected cell's placeholder.
    QCOMPARE(designer.MasterFields->count(), 2);
    const TReportTemplate &t = designer.ReportControl->Template();
    // The field list's second entry becomes "[档案名称]" in the selected cell and in the text box.
    designer.ReportControl->SetSelection({t.Lines[1].Cells[0].Id});
    designer.FieldDoubleClick(designer.DetailFields->item(1));
    QCOMPARE(t.Lines[1].Cells[0].Text, QString("[档案名称]"));
    QCOMPARE(designer.CellText->text(), QString("[档案名称]"));
    designer.CellText->setText("合计");
    // setText does not emit textEdited, so the signal is sent by hand to take the path of a typed
    // edit.
    emit designer.CellText->textEdited("合计");
    QCOMPARE(t.Lines[1].Cells[0].Text, QString("合计"));
    designer.FormatBox->setCurrentText("大写金额");
    QCOMPARE(t.Lines[1].Cells[0].Format, QString("大写金额"));
    QVERIFY(designer.IsModified());
    // Beside text and picture, a cell may print its text as a barcode; the box follows the cell.
    QCOMPARE(designer.CellKind->currentText(), QString("文字"));
    QCOMPARE(designer.CellKind->count(), 4);
    // Choosing the QR entry writes the barcode kind into the cell. Changing the selection moves
    // the box back to the kind of the newly selected cell.
    designer.CellKind->setCurrentIndex(designer.CellKind->findText("QR 二维码"));
    QCOMPARE(t.Lines[1].Cells[0].Barcode, int(bcQrCode));
    designer.ReportControl->SetSelection({t.Lines[0].Cells[0].Id});
    QCOMPARE(designer.CellKind->currentText(), QString("文字"));
    QCOMPARE(t.Lines[0].Cells[0].Barcode, int(bcNone));
    designer.ReportControl->SetSelection({t.Lines[1].Cells[0].Id});
    QCOMPARE(designer.CellKind->currentText(), QString("QR 二维码"));

    // Closing with changes asks to save them; a save given up keeps the designer open.
    env.ui.answers.enqueue(true);
    OnNextModal([](QDialog *d) { d->reject(); }); // the "另存为" choice closed
    QVERIFY(!designer.close());
    QCOMPARE(env.ui.messages.last().text, QString("报表模板已经修改,是否保存 ?"));
    // A second answer of no closes without saving.
    env.ui.answers.enqueue(false);
    QVERIFY(designer.close());
}

void TestReportDesigner::designerSavesAndOpensThroughTheRegister()
{
    TestEnv env;
    {
        TCreportForm designer(Request());
        designer.show();
        TReportTemplate t;
        QVERIFY(NewTable(t, 2, 2));
        t.Lines[0].Cells[0].Text = "{档案编号}";
        t.Lines[0].Cells[1].Text = "{档案编号}";
        t.Lines[0].Cells[1].Barcode = bcCode128;
        designer.ReportControl->SetTemplate(t);

        // Option 1 of the save-as choice saves into the register with a title.
        AnswerChoice(1);
        OnNextModal([](QDialog *d) {
            auto *title = qobject_cast<TSavePrintTableForm *>(d);
            QVERIFY(title);
            // The same title window sees three clicks: empty title, a title with U+FFFF, then a
            // valid one. The first two leave messages and keep the window open.
            title->button_ok->click(); // no title yet: refused, the window stays
            // Nor one the engine would give back changed.
            title->KXEdit1->setText(QString("案卷") + QChar(0xFFFF));
            title->button_ok->click();
            title->KXEdit1->setText("案卷目录");
            title->button_ok->click();
        });
        designer.Action("actSaveAs")->trigger();
        QVERIFY(env.ui.texts().contains("必须输入报表模板标题"));
        QVERIFY(env.ui.texts().contains("报表模板标题里有不能保存的特殊字符,请删除后再保存"));
        // Saved, and said so.
        QCOMPARE(env.ui.last(), QString("报表模板“案卷目录”已保存"));
        QCOMPARE(env.ui.messages.last().kind, TUiSeam::Kind::Done);
        QCOMPARE(designer.Title(), QString("案卷目录"));
        // The title is stored under index 001 and kind M with the designer's PrintId. The template
        // stream is saved in DataPath under that id.
        QCOMPARE(GetSQLString(kDatabaseName, "SELECT PRINT_NAME FROM SYS_PRINT_NAME_TABLE WHERE PRINT_INDEX='001' AND "
                                             "PRINT_TYPE='M' AND PRINT_ID=" + Engine::QuotedStr(designer.PrintId())),
                 QString("案卷目录"));
        QFile saved(QDir(DataPath).filePath(designer.PrintId()));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        const ReportStream::TReadResult back = ReportStream::Read(saved.readAll());
        QCOMPARE(back.Template.Lines[0].Cells[0].Text, QString("{档案编号}"));

        // Saved as a file elsewhere: said so too.
        const QString file = QDir(env.root()).filePath("案卷目录.rpt");
        // Option 2 saves to a file, whose name is taken from env.ui.saveFiles.
        AnswerChoice(2);
        env.ui.saveFiles << file;
        designer.Action("actSaveAs")->trigger();
        QCOMPARE(env.ui.last(), "报表模板已保存到：" + file);
        QVERIFY(QFile::exists(file));

        // Closing the title window instead saves nothing.
        AnswerChoice(1);
        // Closing the title window reports that nothing went to the database.
        OnNextModal([](QDialog *d) { static_cast<TSavePrintTableForm *>(d)->button_close->click(); });
        designer.Action("actSaveAs")->trigger();
        QCOMPARE(env.ui.last(), QString("报表模板没有保存到数据库里"));
    }
    TCreportForm designer(Request());
    designer.show();
    AnswerChoice(1);
    OnNextModal([](QDialog *d) {
        auto *list = qobject_cast<TSavePrintTableEditForm *>(d);
        QVERIFY(list);
        QCOMPARE(list->windowTitle(), QString("报表模板资料录入编辑窗口"));
        QCOMPARE(list->Current().Name, QString("案卷目录"));
        // The title is changed here; the kind stays the designer's.
        QVERIFY(ExecSQL(kDatabaseName, "UPDATE SYS_PRINT_NAME_TABLE SET PRINT_TYPE = 'X'"));
        list->button_all->click();
        list->button_edit->click();
        list->KXDBEdit1->setText("案卷目录二");
        emit list->KXDBEdit1->textEdited("案卷目录二");
        list->button_save->click();
        list->button_Ok->click();
    });
    designer.Action("actOpen")->trigger();
    QCOMPARE(GetSQLString(kDatabaseName, "SELECT PRINT_TYPE FROM SYS_PRINT_NAME_TABLE"), QString("M"));
    QCOMPARE(designer.Title(), QString("案卷目录二"));
    QCOMPARE(designer.ReportControl->Template().Lines[0].Cells[0].Text, QString("{档案编号}"));
    QCOMPARE(designer.ReportControl->Template().Lines[0].Cells[1].Barcode, int(bcCode128));
    QCOMPARE(designer.windowTitle(), QString("报表设置 - 案卷目录二"));

    // A stream of another kind is refused by the designer's own words.
    const QString other = QDir(env.root()).filePath("other.rpt");
    QFile f(other);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // 16 bytes: two bytes and the 14 characters after them.
    f.write(QByteArray("\x12\x34rest of a file", 16));
    f.close();
    QVERIFY(!designer.LoadFile(other));
    QCOMPARE(env.ui.last(), QString("格式不正确"));
}

void TestReportDesigner::previewPagesAndPdf()
{
    TestEnv env;
    // Three pages allow checks at the first, middle and last page.
    const QList<QByteArray> pages = ListPages(3);
    TPreviewForm preview(pages);
    preview.show();
    QCOMPARE(preview.StatusLabel->text(), QString("总共3页, 第1页"));
    QVERIFY(!preview.btnPrior->isEnabled());
    preview.btnNext->click();
    QCOMPARE(preview.StatusLabel->text(), QString("总共3页, 第2页"));
    preview.btnLast->click();
    QCOMPARE(preview.PageNumber(), 3);
    QVERIFY(!preview.btnNext->isEnabled());
    preview.btnZoomIn->click();
    // One step of zoom in from 1 gives 1.25.
    QCOMPARE(preview.Zoom(), 1.25);
    QVERIFY(!preview.Button_Excel->isEnabled());

    // The print and set-up commands ask in the print window (closed here: nothing printed);
    // without a printer they warn instead. A PDF copy works either way.
    const bool printer = TReportRunTime::HasPrinter();
    QStringList asked;
    const auto close = [&asked](QDialog *d) {
        QVERIFY(qobject_cast<QPrintDialog *>(d));
        asked << d->windowTitle();
        d->reject();
    };
    // Both print dialogs are answered in advance, one for print and one for setup. Their titles
    // are recorded and both are rejected.
    if (printer) {
        OnNextModal(close);
        OnNextModal(close);
    }
    preview.btnPrint->click();
    if (!printer) {
        QCOMPARE(env.ui.last(), QString("未安装打印机"));
        QCOMPARE(env.ui.messages.last().caption, QString("警告"));
    }
    // Clearing the messages lets the setup command's messages be compared alone.
    env.ui.clear();
    preview.btnSetup->click();
    QCOMPARE(env.ui.texts(), printer ? QStringList() : QStringList{"未安装打印机"});
    QCOMPARE(asked.size(), printer ? 2 : 0);
    if (printer)
        QCOMPARE(asked.last(), QString("打印设置"));
    const QString pdf = QDir(env.root()).filePath("报表.pdf");
    env.ui.saveFiles.enqueue(pdf);
    preview.btnPdf->click();
    // Saved, and where to.
    QCOMPARE(env.ui.last(), "PDF文件已保存到：" + QDir::toNativeSeparators(pdf));
    QCOMPARE(env.ui.messages.last().kind, TUiSeam::Kind::Done);
    QFile file(pdf);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // A PDF file begins with "%PDF-".
    QVERIFY(file.read(5) == "%PDF-");
    // A folder that does not exist makes the PDF save fail with an error message.
    env.ui.saveFiles.enqueue(QDir(env.root()).filePath("no/such/folder/x.pdf"));
    preview.btnPdf->click();
    QVERIFY(env.ui.last().startsWith("PDF文件保存过程发生错误"));
}

void TestReportDesigner::printOnAQueue_data()
{
    // failure selects what to break. message is the one text expected, and empty means no message
    // at all.
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("message");
    QTest::newRow("printed") << "" << "";
    QTest::newRow("printer cannot start") << "start" << "打印机不能开始打印,请检查打印机是否可用";
    QTest::newRow("page cannot be read") << "page" << "报表页面数据已损坏,不能打印";
}

// The preview's print on a real queue; one that fails says so.
void TestReportDesigner::printOnAQueue()
{
    QFETCH(QString, failure);
    QFETCH(QString, message);
    if (!TReportRunTime::HasPrinter())
        QSKIP("needs a printer: CTest's *_printer runs give it the tests' own CUPS queue");
    TestEnv env;
    QList<QByteArray> pages = ListPages(3);
    // Page 2 becomes bytes that are not a report stream.
    if (failure == "page")
        pages[1] = "no page";
    TPreviewForm preview(pages);
    preview.show();
    // The job is written into the temporary folder first: without one the printer cannot start.
    const bool hadTmp = qEnvironmentVariableIsSet("TMPDIR");
    const QByteArray tmp = qgetenv("TMPDIR");
    if (failure == "start")
        qputenv("TMPDIR", QDir(env.root()).filePath("no/such/folder").toLocal8Bit());
    OnNextModal([](QDialog *d) {
        QVERIFY(qobject_cast<QPrintDialog *>(d));
        // The print dialog is accepted, so the job really runs.
        d->accept();
    });
    preview.btnPrint->click();
    if (hadTmp)
        qputenv("TMPDIR", tmp);
    else
        qunsetenv("TMPDIR");
    QCOMPARE(env.ui.texts(), message.isEmpty() ? QStringList() : QStringList{message});
    if (!message.isEmpty())
        QCOMPARE(env.ui.messages.last().caption, QString("错误信息"));
    // The print button stays usable after a success or a failure.
    QVERIFY(preview.btnPrint->isEnabled());
}

void TestReportDesigner::paperOfTheTemplate()
{
    TReportTemplate t;
    // A default template lays out as A4 portrait.
    QPageLayout layout = ReportDraw::PageLayoutOf(t);
    QCOMPARE(layout.pageSize().id(), QPageSize::A4);
    QCOMPARE(layout.orientation(), QPageLayout::Portrait);
    // A custom size (code 256) uses the stored width and length, in tenths of a millimetre.
    t.SetPaper(TReportTemplate::kCustomPaper, 2, 1480, 2100);
    layout = ReportDraw::PageLayoutOf(t);
    QCOMPARE(layout.pageSize().size(QPageSize::Millimeter), QSizeF(148, 210));
    QCOMPARE(layout.orientation(), QPageLayout::Landscape);
    QCOMPARE(t.PageWidth, MmToPixelsX(210));
    QCOMPARE(t.PageHeight, MmToPixelsY(148));
    // No size is passed here, yet PaperWidth is filled as 2970 (297 mm) from the A3 size.
    t.SetPaper(8, 1, 0, 0);
    QCOMPARE(ReportDraw::PageLayoutOf(t).pageSize().id(), QPageSize::A3);
    QCOMPARE(t.PaperWidth, 2970);
    // One template pixel is a fixed part of a millimetre on any device.
    const QTransform scale = ReportDraw::PageTransform(254, 254);
    QCOMPARE(qRound(scale.m11() * 758), 2100);
    QCOMPARE(qRound(scale.m22() * 1037), 2970);
}

// QTEST_MAIN builds the application and runs the slots. Including the moc file is needed because
// the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestReportDesigner)
#include "tst_reportdesigner.moc"
