// The fixed list reports: counting and breaking pages, the ruled rows of the last page, the
// footer, "打印预览窗口" with its paging, zoom, keys and PDF copy, the choice windows, and the
// category list printed from its window.
#include "app/MainFormUnit.h"
#include "catalogue/ArchiveTypeFormUnit.h"
#include "catalogue/ArchiveTypeLogic.h"
#include "controls/PrintChoiceUnit.h"
#include "controls/SelectItemFormUnit.h"
#include "data/EngineUnit.h"
#include "data/KXFun.h"
#include "data/SessionUnit.h"
#include "excel/WorkbookReaderUnit.h"
#include "printing/ListPrintUnit.h"
#include "printing/OwnPrintForm.h"
#include "printing/ReportDrawUnit.h"
#include "printing/ReportRunTimeUnit.h"
#include "printing/SelectReportFormUnit.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QPrintDialog>
#include <QTest>
#include <QToolButton>

namespace {

// Shared report layout. The first column has no field and shows the row number; the second prints
// NAME. The widths are 15 and 60.
const TListReport kReport = [] {
    TListReport r;
    r.Title = QStringLiteral("用户列表");
    r.Company = QStringLiteral("某某档案馆");
    r.PrintDate = QStringLiteral("2024-03-05");
    r.TotalCaption = QStringLiteral("共:");
    r.PageCaption = QStringLiteral("第:");
    r.Columns = {{QString(), QStringLiteral("序号"), 15, 1}, {QStringLiteral("NAME"), QStringLiteral("姓名"), 60, 0}};
    return r;
}();

// Builds an in-memory data set of count rows named 名1..名count, so each row's text names its
// position.
std::shared_ptr<TMemoryDataSet> Names(int count)
{
    auto rows = std::make_shared<TMemoryDataSet>(QStringList{QStringLiteral("NAME")});
    for (int i = 1; i <= count; ++i)
        rows->AddRow({QStringLiteral("名") + QString::number(i)});
    return rows;
}

// Collects a line's cell texts in cell order for comparison.
QStringList Texts(const TReportLine &line)
{
    QStringList texts;
    for (const TReportCell &cell : line.Cells)
        texts << cell.Text;
    return texts;
}

// Lines of a page: company, title, headings, the ruled rows, the footer.
constexpr int kFirstRow = 3;

// Builds the report pages, measuring text with a Qt-based measurer.
QList<TReportTemplate> Build(const TListReport &report, const std::shared_ptr<TMemoryDataSet> &rows)
{
    TQtTextMeasurer measure;
    return ListReport::Build(report, *rows, measure);
}

// Returns the first visible preview window among the top-level widgets, or null when none is
// shown.
TPrevForm *OpenPreview()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *preview = qobject_cast<TPrevForm *>(w); preview && preview->isVisible())
            return preview;
    }
    return nullptr;
}

// Checks the radio button named RadioButton plus the option number, then confirms the window as
// its OK button would.
void ChooseOption(QDialog *d, int option)
{
    auto *form = static_cast<TSelectItemForm *>(d);
    form->findChild<QRadioButton *>(QStringLiteral("RadioButton") + QString::number(option))->setChecked(true);
    form->button_okClick();
}

// A three-character code hangs under G001; a longer code hangs under the code minus its last three
// characters, e.g. 001001001 under 001001. ORDER_ID is the last three digits, e.g. 002010 gives
// 10.
void AddType(const QString &code, const QString &name, const QString &note = {})
{
    const QString prior = code.size() == 3 ? QStringLiteral("G001") : code.left(code.size() - 3);
    QVERIFY(ExecSQL(kDatabaseName, QStringLiteral("INSERT INTO KX_ARCHIVE_TYPE_TABLE(ARCHIVE_TYPE_ID,PRIOR_ID,"
                                                  "ARCHIVE_TYPE_NAME,NOTE,ORDER_ID) VALUES(")
                                       + Engine::QuotedStr(code) + u',' + Engine::QuotedStr(prior) + u','
                                       + Engine::QuotedStr(name) + u',' + Engine::QuotedStr(note) + u','
                                       + QString::number(code.right(3).toInt()) + u')'));
}

// Collects the printed names of category list rows.
QStringList Names(const QList<ArchiveTypeLogic::TListRow> &rows)
{
    QStringList texts;
    for (const ArchiveTypeLogic::TListRow &row : rows)
        texts << row.Name;
    return texts;
}

} // namespace

class TestListPrint : public QObject {
    Q_OBJECT
private slots:
    // Substitutes the font for 宋体 when 宋体 is not installed, so text measurement in the tests uses
    // a font that is present.
    void initTestCase() { QFont::insertSubstitution(QStringLiteral("宋体"), QStringLiteral("AR PL UMing CN")); }

    void pagesByRowCount_data();
    void pagesByRowCount();
    void lastPageFilledWithRuledRows();
    void longTextKeptOnOneLine();
    void previewPagesZoomsAndCloses();
    void previewWritesPdf();
    void previewPrintKey();
    void emptyListPrintsNothing();
    void sortOrderChoice();
    void reportChoiceWindow();
    void categoryListRows();
    void categoryListFromWindow();
};

void TestListPrint::pagesByRowCount_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<QList<ListReport::TPageRows>>("pages");
    QTest::newRow("0") << 0 << QList<ListReport::TPageRows>{};
    // A TPageRows pair is (first row, row count). With 35 rows per page, 36 rows give a full page
    // and then one row starting at index 35.
    QTest::newRow("1") << 1 << QList<ListReport::TPageRows>{{0, 1}};
    QTest::newRow("35") << 35 << QList<ListReport::TPageRows>{{0, 35}};
    QTest::newRow("36") << 36 << QList<ListReport::TPageRows>{{0, 35}, {35, 1}};
    // 71 rows give two full pages and a third page holding row 70 alone.
    QTest::newRow("71") << 71 << QList<ListReport::TPageRows>{{0, 35}, {35, 35}, {70, 1}};
}

void TestListPrint::pagesByRowCount()
{
    QFETCH(int, rows);
    QFETCH(QList<ListReport::TPageRows>, pages);
    QCOMPARE(ListReport::Paginate(rows, 35), pages);
    const QList<TReportTemplate> built = Build(kReport, Names(rows));
    // Build must give one page per Paginate entry, and none for zero rows.
    QCOMPARE(built.size(), pages.size());
    for (int p = 0; p < built.size(); ++p) {
        const TReportTemplate &page = built[p];
        // Each page starts with its own first row and names the page count in its footer.
        QCOMPARE(Texts(page.Lines[kFirstRow]),
                 (QStringList{QString::number(pages[p].First + 1), QStringLiteral("名") + QString::number(pages[p].First + 1)}));
        // The footer names the page count and the page, e.g. 共:2页 and 第:2页 on the second of two
        // pages.
        QCOMPARE(Texts(page.Lines.last()),
                 (QStringList{"共:" + QString::number(pages.size()) + "页", "第:" + QString::number(p + 1) + "页",
                              QStringLiteral("打印日期:2024-03-05")}));
        // Header on every page.
        QCOMPARE(Texts(page.Lines[0]), QStringList{QStringLiteral("某某档案馆")});
        QCOMPARE(Texts(page.Lines[1]), QStringList{QStringLiteral("用户列表")});
        QCOMPARE(Texts(page.Lines[2]), (QStringList{QStringLiteral("序号"), QStringLiteral("姓名")}));
    }
}

void TestListPrint::lastPageFilledWithRuledRows()
{
    const QList<TReportTemplate> built = Build(kReport, Names(36));
    QCOMPARE(built.size(), 2);
    const TReportTemplate &last = built[1];
    // The last page keeps 3 heading lines, 35 row lines and the footer (39 lines) although only
    // one data row remains.
    QCOMPARE(last.Lines.size(), kFirstRow + 35 + 1);
    QCOMPARE(Texts(last.Lines[kFirstRow]), (QStringList{"36", QStringLiteral("名36")}));
    // bottom tracks the previous row's lower edge, so each row must start exactly where the one
    // above ends.
    int bottom = last.Lines[kFirstRow].Rect.Bottom;
    for (int r = kFirstRow + 1; r < kFirstRow + 35; ++r) {
        const TReportLine &line = last.Lines[r];
        QCOMPARE(Texts(line), (QStringList{QString(), QString()}));
        // Ruled: every cell framed, the rows one under the other.
        for (const TReportCell &cell : line.Cells) {
            for (const TCellBorder &border : cell.Borders)
                QVERIFY(border.On);
        }
        QCOMPARE(line.Rect.Top, bottom);
        bottom = line.Rect.Bottom;
    }
    // Everything stays inside the page's margins, the footer below the rows.
    const TReportLine &footer = last.Lines.last();
    // The footer may not overlap the ruled rows, and must end above the bottom margin.
    QVERIFY(footer.Rect.Top >= bottom);
    QVERIFY(footer.Rect.Bottom <= last.PageHeight - last.BottomMargin());
    for (const TReportCell &cell : footer.Cells)
        QVERIFY(cell.Rect.Right <= last.PageWidth - last.RightMargin());
}

void TestListPrint::longTextKeptOnOneLine()
{
    auto rows = std::make_shared<TMemoryDataSet>(QStringList{QStringLiteral("NAME")});
    // A name repeated 20 times, far wider than the 60-wide column.
    const QString longName = QString(QStringLiteral("很长的备注文字")).repeated(20);
    rows->AddRow({longName});
    rows->AddRow({QStringLiteral("第一行\r\n第二行")});
    const QList<TReportTemplate> built = Build(kReport, rows);
    const TReportCell &cut = built[0].Lines[kFirstRow].Cells[1];
    QVERIFY(!cut.Text.isEmpty());
    // The long name is cut to a non-empty prefix instead of wrapping.
    QVERIFY(longName.startsWith(cut.Text));
    QVERIFY(cut.Text.size() < longName.size());
    TQtTextMeasurer measure;
    // The cut text is as tall as a single character laid out at a generous width, i.e. one line.
    QCOMPARE(measure.TextHeight(cut.Font, cut.Text, cut.TextRect.Width()),
             measure.TextHeight(cut.Font, QStringLiteral("汉"), 1000));
    // The CRLF inside a value becomes a single space.
    QCOMPARE(built[0].Lines[kFirstRow + 1].Cells[1].Text, QStringLiteral("第一行 第二行"));
}

void TestListPrint::previewPagesZoomsAndCloses()
{
    TestEnv env;
    const auto rows = Names(71);
    QPointer<TPrevForm> preview = ListPrint::FixedList(nullptr, kReport, rows, TExcelExport{});
    QVERIFY(preview);
    QCOMPARE(OpenPreview(), preview.data());
    QCOMPARE(preview->windowTitle(), QStringLiteral("打印预览窗口"));
    QVERIFY(preview->windowFlags() & Qt::WindowStaysOnTopHint);
    QCOMPARE(preview->statusBar()->currentMessage(), QStringLiteral("总共3页,第1页"));
    // On the first page, the first and previous buttons are disabled.
    QVERIFY(!preview->sbtnFirst->isEnabled() && !preview->sbtnPre->isEnabled());
    preview->sbtnNext->click();
    QCOMPARE(preview->statusBar()->currentMessage(), QStringLiteral("总共3页, 第2页"));
    preview->sbtnEnd->click();
    QCOMPARE(preview->PageNumber(), 3);
    // On the last page, next and end are disabled.
    QVERIFY(!preview->sbtnNext->isEnabled() && !preview->sbtnEnd->isEnabled());
    preview->sbtnPre->click();
    preview->sbtnFirst->click();
    QCOMPARE(preview->statusBar()->currentMessage(), QStringLiteral("总共3页, 第1页"));

    QVERIFY(preview->Button_Excel->isVisible());

    // Zoom steps: 100% gives 1.0, N5 gives 1.25, Ctrl+Down goes back to 1.0, and fitting the whole
    // page goes below 1.0.
    preview->sbtn100Click();
    QCOMPARE(preview->Zoom(), 1.0);
    preview->N5->trigger();
    QCOMPARE(preview->Zoom(), 1.25);
    // The key clicks need the preview to be the active window.
    QApplication::setActiveWindow(preview);
    QVERIFY(QTest::qWaitForWindowActive(preview));
    QTest::keyClick(preview->centralWidget(), Qt::Key_Down, Qt::ControlModifier);
    QCOMPARE(preview->Zoom(), 1.0);
    preview->sbtnAll->click();
    QVERIFY(preview->Zoom() < 1.0);

    // F4 and Esc close it, and it is freed.
    QTest::keyClick(preview->centralWidget(), Qt::Key_F4);
    // QTRY_VERIFY waits until the QPointer is nulled, i.e. until the window has been deleted.
    QTRY_VERIFY(!preview);
    preview = ListPrint::FixedList(nullptr, kReport, rows);
    QVERIFY(!preview->Button_Excel->isVisible());
    QTest::keyClick(preview->centralWidget(), Qt::Key_Escape);
    QTRY_VERIFY(!preview);
}

void TestListPrint::previewWritesPdf()
{
    TestEnv env;
    // A name outside the GBK code page still prints.
    auto rows = std::make_shared<TMemoryDataSet>(QStringList{QStringLiteral("NAME")});
    for (int i = 0; i < 36; ++i)
        rows->AddRow({i == 35 ? QStringLiteral("王𠀀") : QStringLiteral("用户") + QString::number(i)});
    QPointer<TPrevForm> preview = ListPrint::FixedList(nullptr, kReport, rows);
    const QString pdf = env.root() + QStringLiteral("/list.pdf");
    // The queued path answers the save dialog.
    env.ui.saveFiles.enqueue(pdf);
    preview->PdfSB->click();
    QVERIFY(QFile::exists(pdf));
    QCOMPARE(env.ui.last(), "PDF文件已保存到：" + QDir::toNativeSeparators(pdf));
    QProcess text;
    // pdftotext writes the PDF's text to standard output for the checks below.
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    QVERIFY(text.waitForFinished());
    const QString out = QString::fromUtf8(text.readAllStandardOutput());
    // The title appears once per page, so it appears twice for two pages.
    QCOMPARE(out.count(QStringLiteral("用户列表")), 2);
    QVERIFY(out.contains(QStringLiteral("共:2页")));
    QVERIFY(out.contains(QStringLiteral("第:2页")));
    // 用户34 is row 35, the last one on page 1.
    QVERIFY(out.contains(QStringLiteral("用户34")));
    QVERIFY(out.contains(QStringLiteral("王")));
    preview->close();
}

void TestListPrint::previewPrintKey()
{
    TestEnv env;
    QPointer<TPrevForm> preview = ListPrint::FixedList(nullptr, kReport, Names(3));
    // F11 prints: the print window asks first (closed here, nothing printed); without a printer
    // the print button says so instead.
    const bool printer = TReportRunTime::HasPrinter();
    bool asked = false;
    if (printer)
        OnNextModal([&asked](QDialog *d) {
            asked = qobject_cast<QPrintDialog *>(d) != nullptr;
            d->reject();
        });
    QTest::keyClick(preview->centralWidget(), Qt::Key_F11);
    QCOMPARE(asked, printer);
    // Without a printer the only message is 未安装打印机; with one, no message is shown.
    QCOMPARE(env.ui.texts(), printer ? QStringList() : QStringList{QStringLiteral("未安装打印机")});
    env.ui.clear();
    // F11 prints only while the button is enabled.
    preview->PrintSB->setEnabled(false);
    QTest::keyClick(preview->centralWidget(), Qt::Key_F11);
    QVERIFY(env.ui.messages.isEmpty());
    preview->close();
}

void TestListPrint::emptyListPrintsNothing()
{
    TestEnv env;
    // An empty list opens no preview, returns null and shows 没有数据.
    QVERIFY(!ListPrint::FixedList(nullptr, kReport, Names(0)));
    QCOMPARE(env.ui.texts(), QStringList{QStringLiteral("没有数据")});
    QVERIFY(!OpenPreview());
}

void TestListPrint::sortOrderChoice()
{
    TestEnv env;
    QStringList captions, fields;
    for (int i = 1; i <= 14; ++i) {
        captions << QStringLiteral("字段") + QString::number(i);
        fields << QStringLiteral("TEXT_FIELD") + QString::number(i);
    }
    // Fourteen columns: twelve options in the taller window; the third chosen.
    OnNextModal([](QDialog *d) {
        auto *form = static_cast<TSelectItemForm *>(d);
        QCOMPARE(form->windowTitle(), QStringLiteral("排序方式选择"));
        // With 14 columns the window offers 12 options, the first preselected.
        QCOMPARE(form->ItemCount(), 12);
        QCOMPARE(form->ItemIndex(), 0);
        QCOMPARE(form->findChild<QRadioButton *>("RadioButton12")->text(), QStringLiteral("按字段12排序"));
        QCOMPARE(form->RadioGroup->height(), 166);
        ChooseOption(d, 3);
    });
    // Option 3 orders by the third field, prefixed with the alias A.
    QCOMPARE(SelectSortOrder(nullptr, captions, fields, QStringLiteral("A"), QStringLiteral("排序方式选择")),
             QStringLiteral(" ORDER BY A.TEXT_FIELD3"));
    // Without an alias; a short list keeps one column.
    OnNextModal([](QDialog *d) {
        QVERIFY(static_cast<TSelectItemForm *>(d)->RadioGroup->height() != 166);
        ChooseOption(d, 2);
    });
    QCOMPARE(SelectSortOrder(nullptr, captions.mid(0, 3), fields.mid(0, 3), {}, QStringLiteral("排序方式选择")),
             QStringLiteral(" ORDER BY TEXT_FIELD2"));
    // Closed without 确定: no order.
    OnNextModal([](QDialog *d) { d->reject(); });
    // Rejecting gives an empty order.
    QVERIFY(SelectSortOrder(nullptr, captions, fields, {}, QStringLiteral("排序方式选择")).isEmpty());
    OnNextModal([](QDialog *d) { d->reject(); });
    // Rejecting this choice window returns 0.
    QCOMPARE(SelectQueryOption2(nullptr, QStringLiteral("不打印序号"), QStringLiteral("打印序号"),
                                QStringLiteral("打印选择窗口")),
             0);
}

void TestListPrint::reportChoiceWindow()
{
    TestEnv env;
    TSelectReportForm form;
    form.SetOptions({QStringLiteral("设置新的窗口背景图像"), QStringLiteral("清除窗口背景图像")});
    QCOMPARE(form.windowTitle(), QStringLiteral("打印选择窗口"));
    // With two options given, the third radio button stays hidden.
    QVERIFY(form.RadioButton3->isHidden());
    form.show();
    // Nothing chosen: the window stays.
    form.Button_ok->click();
    QCOMPARE(env.ui.last(), QStringLiteral("必须选择一个选项"));
    QVERIFY(form.isVisible());
    form.RadioButton2->setChecked(true);
    form.Button_ok->click();
    // The choice is the number of the checked button, and the window is accepted.
    QCOMPARE(form.Choice(), 2);
    QCOMPARE(form.result(), int(QDialog::Accepted));
}

void TestListPrint::categoryListRows()
{
    TestEnv env;
    // The tree: 001 with children 001001 (which has 001001001) and 001002; 002 with ten children
    // 002001..002010.
    AddType("001", QStringLiteral("文书"), QStringLiteral("备一"));
    AddType("001001", QStringLiteral("永久"));
    AddType("001001001", QStringLiteral("卷"));
    AddType("001002", QStringLiteral("长期"));
    AddType("002", QStringLiteral("科技"));
    for (int i = 1; i <= 10; ++i)
        AddType(QStringLiteral("002%1").arg(i, 3, 10, QChar(u'0')), QStringLiteral("子") + QString::number(i));

    // From the root: numbers among siblings, aligned when the siblings run into two digits.
    const QList<ArchiveTypeLogic::TListRow> numbered = ArchiveTypeLogic::PrintList(QStringLiteral("G001"), false);
    // Numbers restart among siblings and each level indents by two spaces. Where siblings reach
    // 10, single-digit numbers get a padding space, e.g. "1. 子1" beside "10.子10".
    QCOMPARE(Names(numbered).mid(0, 6), (QStringList{"1.文书", "  1.永久", "    1.卷", "  2.长期", "2.科技", "  1. 子1"}));
    QCOMPARE(Names(numbered).last(), QStringLiteral("  10.子10"));
    QCOMPARE(numbered.first().Note, QStringLiteral("备一"));
    // 5 rows under 001 and 002 plus 002's 10 children make 15 rows.
    QCOMPARE(numbered.size(), 15);

    // From a category: its own row first, without indent; the report numbers the rows.
    QCOMPARE(Names(ArchiveTypeLogic::PrintList(QStringLiteral("001"), true)),
             (QStringList{"文书", "  永久", "    卷", "  长期"}));
}

void TestListPrint::categoryListFromWindow()
{
    TestEnv env;
    // The user and the right granted here are needed before the main window opens the category
    // window with printing enabled.
    env.addUser(UserID, UserName, QStringLiteral("pw"));
    env.grant(UserID, 1, 1);
    // This company name is printed as the report's first line.
    QVERIFY(ExecSQL(kDatabaseName, "INSERT INTO SYS_COMPANY_TABLE(COMPANY_ID,COMPANY_NAME) VALUES('000001','某某档案馆')"));
    AddType("001", QStringLiteral("文书"), QStringLiteral("备一"));
    AddType("001001", QStringLiteral("永久"));
    TMainForm main;
    QVERIFY(main.Create());
    main.RunCommand(QStringLiteral("档案类别资料录入编辑"));
    QPointer<TArchiveTypeForm> form = main.findChild<TArchiveTypeForm *>();
    QVERIFY(form);
    QVERIFY(form->button_print->isEnabled());

    // Closing the choice prints nothing.
    OnNextModal([](QDialog *d) {
        QCOMPARE(d->windowTitle(), QStringLiteral("打印选择窗口"));
        d->reject();
    });
    form->button_print->click();
    QVERIFY(!OpenPreview());

    // Option 2 leads to the category list shown in the preview.
    OnNextModal([](QDialog *d) { ChooseOption(d, 2); });
    form->button_print->click();
    QPointer<TPrevForm> preview = OpenPreview();
    QVERIFY(preview);
    TReportTemplate page;
    QVERIFY(preview->Pages().Page(0, page));
    QCOMPARE(Texts(page.Lines[0]), QStringList{QStringLiteral("某某档案馆")});
    QCOMPARE(Texts(page.Lines[1]), QStringList{QStringLiteral("档案类别列表")});
    QCOMPARE(Texts(page.Lines[2]), (QStringList{"序号", "档案类别", "备注"}));
    QCOMPARE(Texts(page.Lines[kFirstRow]), (QStringList{"1", QStringLiteral("文书"), QStringLiteral("备一")}));
    QCOMPARE(Texts(page.Lines[kFirstRow + 1]), (QStringList{"2", QStringLiteral("  永久"), QString()}));
    // This report's footer starts with 共1页.
    QCOMPARE(Texts(page.Lines.last()).first(), QStringLiteral("共1页"));

    // 导到Excel: the printed rows, numbered, under the list's name, the indent kept.
    preview->Button_Excel->click();
    // Exporting opens exactly one file, whose name is the list's title.
    QCOMPARE(env.ui.opened.size(), 1);
    const TWorkbookResult book = Workbook::Read(env.ui.opened.first());
    QCOMPARE(QFileInfo(env.ui.opened.first()).completeBaseName(), QStringLiteral("档案类别列表"));
    QCOMPARE(book.sheet.columns, (QStringList{"序号", "档案类别", "备注"}));
    QStringList cells;
    for (int row = 0; row < book.sheet.rowCount(); ++row) {
        for (int column = 0; column < 3; ++column)
            cells << book.sheet.text(row, column);
    }
    // The cells repeat the printed rows, including the number column and the two-space indent.
    QCOMPARE(cells, (QStringList{"1", "文书", "备一", "2", "  永久", ""}));
    // Removes the folder of the exported file.
    QDir(QFileInfo(env.ui.opened.first()).path()).removeRecursively();
    form->close();
    // Once the category window is deleted, the preview opened from it is gone too.
    QTRY_VERIFY(!form);
    QVERIFY(!preview);
}

QTEST_MAIN(TestListPrint)
#include "tst_listprint.moc"
