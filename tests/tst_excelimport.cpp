// Sheet rows into the filing intake and into an archive's items: the mapping window and its
// stored pairs, every value converted by its field's kind with failing rows reported by their
// sheet row, the intake rows of one category replaced, the whole run undone when it stops or
// fails half-way, record keys of 16 characters, item numbers, and the import window's checks.
#include "catalogue/SelectArchivesTypeFormUnit.h"
#include "controls/ErrorMsgUnit.h"
#include "controls/KXComboEditUnit.h"
#include "controls/KXEditUnit.h"
#include "controls/KXNDBGridUnit.h"
#include "data/EngineUnit.h"
#include "data/KXFun.h"
#include "data/SessionUnit.h"
#include "excel/ExcelImportLogic.h"
#include "excel/SelectArchivesDetailExcelIntoFormUnit.h"
#include "excel/SelectExcelFieldFormUnit.h"
#include "excel/SelectExcelIntoFormUnit.h"
#include "support/TestSupport.h"

#include <QAbstractItemView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <xlsxwriter.h>

namespace {

QString Fixture(const QString &name) { return QStringLiteral(KX_FIXTURES "/excel/") + name; }

void Exec(const QString &sql)
{
    if (!ExecSQL(kDatabaseName, sql))
        qFatal("%s", qPrintable(sql));
}

int Count(const QString &sql) { return int(GetSQLNumber(kDatabaseName, sql)); }

QStringList Column(const QString &sql)
{
    QStringList values;
    QSqlQuery q(Engine::Database());
    if (!q.exec(sql))
        qFatal("%s", qPrintable(sql));
    while (q.next()) {
        QStringList row;
        for (int i = 0; i < q.record().count(); ++i)
            row << (q.isNull(i) ? QString("NULL") : q.value(i).toString());
        values << row.join(u'|');
    }
    return values;
}

// The category's six default fields and "页数" in a number column.
TFieldDefinitions Definitions(const QString &root)
{
    TFieldDefinitions defs = FieldDefinitions::Defaults(root, false);
    TFieldDefinition pages;
    pages.ArchiveTypeId = root;
    pages.FieldName = "NUMBER_FIELD1";
    pages.DisplayName = "页数";
    pages.FieldType = "Float";
    pages.FindType = "T";
    pages.Order = 8;
    defs << pages;
    return defs;
}

void StoreDefinitions(const QString &root)
{
    FieldDefinitions::EnsureStored(root, false);
    Exec("INSERT INTO SYS_ARCHIVE_FIELD_TABLE(ARCHIVE_TYPE_ID,FIELD_NAME,FIELD_DISPLAY_NAME,FIELD_TYPE,FIELD_FIND_TYPE,"
         "FIELD_ORDER) VALUES('" + root + "','NUMBER_FIELD1','页数','Float','T',8)");
}

// Every column of the fixtures to its field.
const QList<TImportPair> kAllColumns{{"档案编号", "ARCHIVE_ID"}, {"档案名称", "ARCHIVE_NAME"},
                                     {"档案日期", "DATE_FIELD1"}, {"页数", "NUMBER_FIELD1"},
                                     {"保密等级", "TEXT_FIELD1"}, {"备注", "TEXT_NOTE"}};

TSheet Read(const QString &file)
{
    const TWorkbookResult r = Workbook::Read(Fixture(file));
    if (!r.ok)
        qFatal("fixture %s", qPrintable(file));
    return r.sheet;
}

// A sheet of one name column with the given rows ("" for an empty row).
TSheetCell TextCell(const QString &text) { return TSheetCell{text, 0, text.isEmpty() ? TCellKind::Empty : TCellKind::Text}; }

TSheet NameSheet(const QStringList &names)
{
    Workbook::TSheetBuilder sheet;
    sheet.add(1, {TextCell("档案名称")});
    for (int i = 0; i < names.size(); ++i)
        sheet.add(i + 2, {TextCell(names.at(i))});
    return sheet.finish(false);
}

// Says "停止" once rows have been written: at the given position.
class StopAt : public TProgress {
public:
    explicit StopAt(qint64 position) : m_at(position) {}
    void SetCaption(const QString &) override {}
    void SetMaximum(qint64) override {}
    void SetPosition(qint64 position) override { m_position = position; }
    bool StopPressed() override { return m_position >= m_at; }

private:
    qint64 m_at;
    qint64 m_position = 0;
};

const QString kDashes(50, u'-');

void AddCategory(const QString &code, const QString &prior, const QString &name)
{
    Exec("INSERT INTO KX_ARCHIVE_TYPE_TABLE(ARCHIVE_TYPE_ID,PRIOR_ID,ARCHIVE_TYPE_NAME,ORDER_ID) VALUES('" + code + "','"
         + prior + "','" + name + "',1)");
}

} // namespace

class TestExcelImport : public QObject {
    Q_OBJECT
private slots:
    void valuesConvertedByKind_data();
    void valuesConvertedByKind();
    void numbersInDateColumnsAlikeInEveryFile();
    void replacesOneCategoryAllOrNothing();
    void emptyRowsAndOneColumn();
    void keysUniqueInSixteenCharacters();
    void keysNeverAheadOfTheClock();
    void itemsOfAnArchive();
    void numbersCountOnlyNumbers();
    void textTheEngineCannotHold();
    void mappingWindow();
    void mappingWindowKeepsItsPlaces();
    void importWindow();
};

void TestExcelImport::valuesConvertedByKind_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("xlsx") << "archives.xlsx";
    QTest::newRow("xls") << "archives.xls";
    QTest::newRow("csv utf-8") << "archives-utf8.csv";
    QTest::newRow("csv gbk") << "archives-gbk.csv";
}

void TestExcelImport::valuesConvertedByKind()
{
    QFETCH(QString, file);
    TestEnv env;
    const TSheet sheet = Read(file);
    const TImportResult r =
        TExcelImport(sheet, kAllColumns, TImportTarget::Intake("001002", false, Definitions("001"))).Run();
    QCOMPARE(r.outcome, TImportResult::Done);
    QCOMPARE(r.imported, 3);
    // Dates as ISO dates, numbers as numbers, empty cells as nothing, whatever the file held.
    // How the number is stored: the embedded engine says; a server's number column holds nothing else.
    const QString stored = TestEnv::OnServer() ? "CASE WHEN NUMBER_FIELD1 IS NULL THEN 'null' ELSE 'real' END"
                                               : "typeof(NUMBER_FIELD1)";
    QCOMPARE(Column("SELECT ARCHIVE_ID, ARCHIVE_NAME, DATE_FIELD1, NUMBER_FIELD1, " + stored + ", TEXT_FIELD1, "
                    "TEXT_NOTE, ARCHIVE_TYPE_ID, CREATE_NAME FROM KX_TARCHIVE_MASTER_TABLE ORDER BY ARCHIVE_ID"),
             (QStringList{"WS-001|采购合同|2023-05-01|12|real|秘密|第一份|001002|测试员",
                          "WS-002|年度报告|2023-12-31|3.5|real|NULL|NULL|001002|测试员",
                          "WS-003|人事任免通知|2024-02-29|NULL|null|公开|闰年日期|001002|测试员"}));
    // The rows that cannot be stored, by the sheet's own row numbers; 62 bytes do not fit in 50.
    QCOMPARE(r.lines, (QStringList{"档案记录:坏的日期和页数", "第6行: 档案日期\"明年\"不是日期",
                                   "第6行: 页数\"十页\"不是数字", "该档案资料导入过程发生错误，没能导入到临时库中",
                                   kDashes, "档案记录:超长的保密等级",
                                   "第7行: 保密等级的内容太长,最多只能有50个英文字符(25个汉字)",
                                   "该档案资料导入过程发生错误，没能导入到临时库中", kDashes}));
}

void TestExcelImport::numbersInDateColumnsAlikeInEveryFile()
{
    TestEnv env;
    QTemporaryDir dir;
    // One sheet as a workbook (numbers in general cells, a date in a date cell) and as text.
    const QString workbook = dir.filePath("年份.xlsx");
    lxw_workbook *book = workbook_new(QFile::encodeName(workbook).constData());
    lxw_worksheet *sheet = workbook_add_worksheet(book, nullptr);
    lxw_format *dateFormat = workbook_add_format(book);
    format_set_num_format(dateFormat, "yyyy-mm-dd");
    worksheet_write_string(sheet, 0, 0, "档案名称", nullptr);
    worksheet_write_string(sheet, 0, 1, "档案日期", nullptr);
    const QList<std::pair<QString, double>> numbers{{"年份", 2023}, {"紧凑日期", 20230501}, {"序列数", 45047}};
    for (int r = 0; r < numbers.size(); ++r) {
        worksheet_write_string(sheet, lxw_row_t(r + 1), 0, numbers.at(r).first.toUtf8().constData(), nullptr);
        worksheet_write_number(sheet, lxw_row_t(r + 1), 1, numbers.at(r).second, nullptr);
    }
    lxw_datetime day{2023, 5, 1, 0, 0, 0};
    worksheet_write_string(sheet, 4, 0, "日期格", nullptr);
    worksheet_write_datetime(sheet, 4, 1, &day, dateFormat);
    QCOMPARE(workbook_close(book), LXW_NO_ERROR);
    const QString text = dir.filePath("年份.csv");
    WriteTestFile(text, "档案名称,档案日期\n年份,2023\n紧凑日期,20230501\n序列数,45047\n日期格,2023-05-01\n");

    const QList<TImportPair> pairs{{"档案名称", "ARCHIVE_NAME"}, {"档案日期", "DATE_FIELD1"}};
    QStringList outcomes;
    for (const QString &file : {workbook, text}) {
        const TWorkbookResult read = Workbook::Read(file);
        QVERIFY(read.ok);
        const TImportResult r = TExcelImport(read.sheet, pairs, TImportTarget::Intake("001", false, Definitions("001"))).Run();
        outcomes << (Column("SELECT ARCHIVE_NAME, DATE_FIELD1 FROM KX_TARCHIVE_MASTER_TABLE ORDER BY ARCHIVE_NAME")
                     + r.lines.filter("第"))
                        .join(u'\n');
    }
    // A year is no day of 1905, a serial number no date unless its cell says so.
    QCOMPARE(outcomes.first(), QString("日期格|2023-05-01\n紧凑日期|2023-05-01\n第2行: 档案日期\"2023\"不是日期\n"
                                       "第4行: 档案日期\"45047\"不是日期"));
    QCOMPARE(outcomes.last(), outcomes.first());
}

void TestExcelImport::replacesOneCategoryAllOrNothing()
{
    TestEnv env;
    // Rows waiting from earlier imports: two of 001, one of 002.
    Exec("INSERT INTO KX_TARCHIVE_MASTER_TABLE(ARCHIVE_RECORD_ID,ARCHIVE_TYPE_ID,ARCHIVE_NAME) VALUES"
         "('OLD1','001','旧一'),('OLD2','001003','旧二'),('OTHER','002','别类')");
    const TSheet sheet = Read("archives.xlsx");
    const TImportTarget target = TImportTarget::Intake("001002", false, Definitions("001"));
    const QStringList before = Column("SELECT * FROM KX_TARCHIVE_MASTER_TABLE ORDER BY ARCHIVE_RECORD_ID");

    // Stopped after hundreds of rows: nothing changed.
    QStringList names;
    for (int i = 0; i < 1000; ++i)
        names << "名" + QString::number(i);
    StopAt stop(512);
    const TImportResult stopped =
        TExcelImport(NameSheet(names), {{"档案名称", "ARCHIVE_NAME"}}, target).Run(stop);
    QCOMPARE(stopped.outcome, TImportResult::Stopped);
    QCOMPARE(stopped.message, QString("导入已停止,本次导入的资料全部没有保存"));
    QCOMPARE(Column("SELECT * FROM KX_TARCHIVE_MASTER_TABLE ORDER BY ARCHIVE_RECORD_ID"), before);

    // The third row cannot be written: the rows before it and the deletion are undone.
    QVERIFY(RefuseChanges("REFUSE", "INSERT", "KX_TARCHIVE_MASTER_TABLE", "NEW.ARCHIVE_ID = 'WS-003'"));
    const TImportResult failed = TExcelImport(sheet, kAllColumns, target).Run();
    QCOMPARE(failed.outcome, TImportResult::Failed);
    QCOMPARE(failed.message, QString("档案资料导入过程发生错误,本次导入的资料全部没有保存"));
    QCOMPARE(Column("SELECT * FROM KX_TARCHIVE_MASTER_TABLE ORDER BY ARCHIVE_RECORD_ID"), before);

    // Done: the rows of first-level category 001 make way, those of 002 stay.
    QVERIFY(AllowChanges("REFUSE", "KX_TARCHIVE_MASTER_TABLE"));
    QCOMPARE(TExcelImport(sheet, kAllColumns, target).Run().imported, 3);
    QCOMPARE(Column("SELECT ARCHIVE_TYPE_ID, COUNT(*) FROM KX_TARCHIVE_MASTER_TABLE GROUP BY ARCHIVE_TYPE_ID "
                    "ORDER BY ARCHIVE_TYPE_ID"),
             (QStringList{"001002|3", "002|1"}));
}

void TestExcelImport::emptyRowsAndOneColumn()
{
    TestEnv env;
    const TFieldDefinitions defs = Definitions("001");
    // 100 empty rows scattered among the names: the run ends at the 100th and says so.
    QStringList names;
    for (int i = 0; i < 120; ++i)
        names << "名" + QString::number(i) << "";
    const TImportResult r =
        TExcelImport(NameSheet(names), {{"档案名称", "ARCHIVE_NAME"}}, TImportTarget::Intake("001", false, defs)).Run();
    QCOMPARE(r.imported, 100);
    QCOMPARE(r.lines, QStringList{"已有100个空行,后面的资料没有导入"});
    QCOMPARE(Count("SELECT COUNT(*) FROM KX_TARCHIVE_MASTER_TABLE WHERE ARCHIVE_NAME = '名99'"), 1);
    QCOMPARE(Count("SELECT COUNT(*) FROM KX_TARCHIVE_MASTER_TABLE WHERE ARCHIVE_NAME = '名100'"), 0);

    // A one-column sheet whose values do not fit their field: the line names no second cell.
    const TImportResult one =
        TExcelImport(Read("onecolumn.xlsx"), {{"档案名称", "NUMBER_FIELD1"}}, TImportTarget::Intake("001", false, defs))
            .Run();
    QCOMPARE(one.imported, 0);
    QCOMPARE(one.lines.mid(0, 3), (QStringList{"档案记录:", "第2行: 页数\"第一份\"不是数字",
                                               "该档案资料导入过程发生错误，没能导入到临时库中"}));
}

void TestExcelImport::keysUniqueInSixteenCharacters()
{
    TestEnv env;
    SaveSetting("档案编号", "是");
    Exec("INSERT INTO KX_TARCHIVE_MASTER_TABLE(ARCHIVE_RECORD_ID,ARCHIVE_TYPE_ID,ARCHIVE_ID) VALUES('K','003','"
         + WorkDate.left(4) + "000041')");
    // More rows than one time stamp's counter holds, and two runs in the same second.
    QStringList names;
    for (int i = 0; i < 10500; ++i)
        names << "名" + QString::number(i);
    const TSheet sheet = NameSheet(names);
    const QList<TImportPair> pairs{{"档案名称", "ARCHIVE_NAME"}};
    QCOMPARE(TExcelImport(sheet, pairs, TImportTarget::Intake("001", true, Definitions("001"))).Run().imported, 10500);
    QCOMPARE(TExcelImport(sheet, pairs, TImportTarget::Intake("002", true, Definitions("002"))).Run().imported, 10500);
    QCOMPARE(Count("SELECT COUNT(DISTINCT ARCHIVE_RECORD_ID) FROM KX_TARCHIVE_MASTER_TABLE"), 21001);
    QCOMPARE(Count("SELECT COUNT(*) FROM KX_TARCHIVE_MASTER_TABLE WHERE LENGTH(ARCHIVE_RECORD_ID) <> 16"), 1);
    // Numbers follow the year's highest in the intake; the second category continues after the first.
    const QString year = WorkDate.left(4);
    QCOMPARE(Column("SELECT ARCHIVE_TYPE_ID, MIN(ARCHIVE_ID), MAX(ARCHIVE_ID) FROM KX_TARCHIVE_MASTER_TABLE "
                    "GROUP BY ARCHIVE_TYPE_ID ORDER BY ARCHIVE_TYPE_ID"),
             (QStringList{"001|" + year + "000042|" + year + "010541", "002|" + year + "010542|" + year + "021041",
                          "003|" + year + "000041|" + year + "000041"}));
}

void TestExcelImport::keysNeverAheadOfTheClock()
{
    TestEnv env;
    // A second holds 1,000 keys of items; two runs of 2,500 rows, each well within a second.
    QStringList names;
    for (int i = 0; i < 2500; ++i)
        names << "页" + QString::number(10000 + i);
    const TSheet sheet = NameSheet(names);
    const QList<TImportPair> pairs{{"档案名称", "DETAIL_ARCHIVE_NAME"}};
    for (int run = 0; run < 2; ++run) {
        const TImportTarget target = TImportTarget::Items("K1", false, FieldDefinitions::Defaults("001", true));
        QCOMPARE(TExcelImport(sheet, pairs, target).Run().imported, 2500);
        const QString clock = "C" + QDateTime::currentDateTime().toString("yyMMddhhmmss") + "999";
        QVERIFY2(Column("SELECT MAX(DETAIL_RECORD_ID) FROM KX_ARCHIVE_DETAIL_TABLE").value(0) <= clock,
                 "a key later than the clock");
    }
    QCOMPARE(Count("SELECT COUNT(DISTINCT DETAIL_RECORD_ID) FROM KX_ARCHIVE_DETAIL_TABLE"), 5000);
    // In key order the rows come as they were imported.
    QCOMPARE(Column("SELECT DETAIL_ARCHIVE_NAME FROM KX_ARCHIVE_DETAIL_TABLE ORDER BY DETAIL_RECORD_ID"), names + names);
}

void TestExcelImport::itemsOfAnArchive()
{
    TestEnv env;
    SaveSetting("档案明细编号", "是");
    Exec("INSERT INTO KX_ARCHIVE_DETAIL_TABLE(ARCHIVE_RECORD_ID,DETAIL_RECORD_ID,DETAIL_ARCHIVE_ID) VALUES"
         "('K1','C1','0001'),('K2','C2','0007')");
    Workbook::TSheetBuilder rows;
    rows.add(1, {TextCell("编号"), TextCell("名称"), TextCell("日期")});
    rows.add(2, {TextCell(""), TextCell("第一页")});
    rows.add(3, {TextCell("0001"), TextCell("重号")});
    rows.add(4, {TextCell("0009"), TextCell("自带编号")});
    rows.add(5, {TextCell(""), TextCell("序列日期"), TSheetCell{{}, 45047, TCellKind::Date}});
    const TSheet sheet = rows.finish(false);
    TFieldDefinitions defs = FieldDefinitions::Defaults("001", true);
    TFieldDefinition date;
    date.FieldName = "DETAIL_DATE_FIELD1";
    date.DisplayName = "页日期";
    defs << date;
    const TImportResult r = TExcelImport(sheet,
                                         {{"编号", "DETAIL_ARCHIVE_ID"}, {"名称", "DETAIL_ARCHIVE_NAME"},
                                          {"日期", "DETAIL_DATE_FIELD1"}},
                                         TImportTarget::Items("K1", true, defs))
                                .Run();
    QCOMPARE(r.imported, 3);
    QCOMPARE(r.lines.value(1), QString("第3行: 资料编号\"0001\"重复"));
    // Rows without a number get the archive's next ones; a date cell becomes a date.
    QCOMPARE(Column("SELECT DETAIL_ARCHIVE_ID, DETAIL_ARCHIVE_NAME, DETAIL_DATE_FIELD1 FROM KX_ARCHIVE_DETAIL_TABLE "
                    "WHERE ARCHIVE_RECORD_ID = 'K1' ORDER BY DETAIL_ARCHIVE_ID"),
             (QStringList{"0001|NULL|NULL", "0002|第一页|NULL", "0003|序列日期|2023-05-01", "0009|自带编号|NULL"}));
    QCOMPARE(Count("SELECT COUNT(*) FROM KX_ARCHIVE_DETAIL_TABLE WHERE DETAIL_RECORD_ID LIKE 'C%' AND "
                   "LENGTH(DETAIL_RECORD_ID) = 16"),
             3);
}

// Typed numbers that are not numbers ("第1页", "A-1") do not stop the automatic numbers.
void TestExcelImport::numbersCountOnlyNumbers()
{
    TestEnv env;
    const QString year = WorkDate.left(4);
    Exec("INSERT INTO KX_TARCHIVE_MASTER_TABLE(ARCHIVE_RECORD_ID,ARCHIVE_TYPE_ID,ARCHIVE_ID) VALUES('T1','002','" + year
         + "000004'),('T2','002','" + year + "第1页')");
    Exec("INSERT INTO KX_ARCHIVE_DETAIL_TABLE(ARCHIVE_RECORD_ID,DETAIL_RECORD_ID,DETAIL_ARCHIVE_ID) VALUES"
         "('K1','C1','0004'),('K1','C2','A-1')");
    const QList<TImportPair> archiveName{{"档案名称", "ARCHIVE_NAME"}};
    QCOMPARE(TExcelImport(NameSheet({"新"}), archiveName, TImportTarget::Intake("001", true, Definitions("001")))
                 .Run()
                 .imported,
             1);
    QCOMPARE(Column("SELECT ARCHIVE_ID FROM KX_TARCHIVE_MASTER_TABLE WHERE ARCHIVE_TYPE_ID = '001'"),
             QStringList{year + "000005"});
    const QList<TImportPair> itemName{{"档案名称", "DETAIL_ARCHIVE_NAME"}};
    QCOMPARE(TExcelImport(NameSheet({"新"}), itemName, TImportTarget::Items("K1", true, FieldDefinitions::Defaults("001", true)))
                 .Run()
                 .imported,
             1);
    QCOMPARE(Column("SELECT DETAIL_ARCHIVE_ID FROM KX_ARCHIVE_DETAIL_TABLE WHERE DETAIL_ARCHIVE_NAME = '新'"),
             QStringList{"0005"});
}

// Cells the engine would not give back as read are refused, each row with its reason.
void TestExcelImport::textTheEngineCannotHold()
{
    TestEnv env;
    const TImportResult r = TExcelImport(NameSheet({"甲", QString("乙") + QChar(0) + "丙", QString("丁") + QChar(0xFFFF)}),
                                         {{"档案名称", "ARCHIVE_NAME"}},
                                         TImportTarget::Intake("001", false, Definitions("001")))
                                .Run();
    QCOMPARE(r.imported, 1);
    QVERIFY(r.lines.contains("第3行: 档案名称里有不能保存的特殊字符,请删除后再保存"));
    QVERIFY(r.lines.contains("第4行: 档案名称里有不能保存的特殊字符,请删除后再保存"));
    QCOMPARE(Column("SELECT ARCHIVE_NAME FROM KX_TARCHIVE_MASTER_TABLE"), QStringList{"甲"});
}

void TestExcelImport::mappingWindow()
{
    TestEnv env;
    const TSheet sheet = Read("archives.xlsx");
    const TImportTarget target = TImportTarget::Intake("001", false, Definitions("001"));
    auto pick = [](TSelectExcelFieldForm &form, const QString &column, const QString &field) {
        form.KXComboBox1->setCurrentIndex(form.KXComboBox1->findText(column));
        form.KXComboBox2->setCurrentIndex(form.KXComboBox2->findText(field));
        form.Button_Right1Click();
    };
    {
        TSelectExcelFieldForm form(TImportMapping(false, "001"), Definitions("001"), sheet, target);
        form.Button_okClick();
        QCOMPARE(env.ui.last(), QString("没有设置要导入的字段"));
        QCOMPARE(form.Label_Preview->text(), QString("共5行资料"));
        pick(form, "档案名称", "档案名称");
        pick(form, "档案日期", "档案日期");
        pick(form, "档案名称", "档案备注");
        QCOMPARE(env.ui.last(), QString("已有此项EXCEL导入字段"));
        pick(form, "备注", "档案日期");
        QCOMPARE(env.ui.last(), QString("已有此项档案导入字段"));
        pick(form, "页数", "页数");
        pick(form, "备注", "档案备注");
        // The preview: the first rows as stored and the rows that cannot be.
        QCOMPARE(form.Label_Preview->text(), QString("共5行资料,4行可以导入,1行有错误不能导入"));
        QCOMPARE(form.Grid_Preview->item(0, 1)->text(), QString("2023-05-01"));
        QCOMPARE(form.Grid_Preview->item(1, 2)->text(), QString("3.5"));
        // Rows go by the sheet's numbers; the one that cannot be stored stands out.
        QCOMPARE(form.Grid_Preview->verticalHeaderItem(3)->text(), QString("6"));
        QVERIFY(form.Grid_Preview->item(3, 0)->background() != form.Grid_Preview->item(2, 0)->background());
        QCOMPARE(form.List_Errors->item(0)->text(), QString("第6行: 档案日期\"明年\"不是日期"));
        // Taking the date out leaves one bad row fewer; the lists move together.
        form.KXListBox2->setCurrentRow(1);
        QCOMPARE(form.KXListBox1->currentRow(), 1);
        form.SpeedButton1Click();
        QCOMPARE(form.KXListBox1->count(), 3);
        QCOMPARE(form.KXListBox2->item(1)->text(), QString("页数"));
        QCOMPARE(form.Label_Preview->text(), QString("共5行资料,4行可以导入,1行有错误不能导入"));
        QCOMPARE(form.List_Errors->item(0)->text(), QString("第6行: 页数\"十页\"不是数字"));
        form.Button_okClick();
        QCOMPARE(form.result(), int(QDialog::Accepted));
    }
    QCOMPARE(Column("SELECT ARCHIVE_TYPE_ID, TABLE_FIELD_NAME, EXCEL_FIELD_NAME, FIELD_ORDER FROM "
                    "KX_INTO_ARCHIVE_FIELD_TABLE ORDER BY FIELD_ORDER"),
             (QStringList{"001|ARCHIVE_NAME|档案名称|0", "001|NUMBER_FIELD1|页数|1", "001|TEXT_NOTE|备注|2"}));
    // Opened again for the category: the stored pairs in their order; a field no longer defined
    // is left out.
    TFieldDefinitions fewer = Definitions("001");
    fewer.removeLast();
    TSelectExcelFieldForm again(TImportMapping(false, "001"), fewer, sheet, target);
    QCOMPARE(again.KXListBox1->count(), 2);
    QCOMPARE(again.KXListBox2->item(1)->text(), QString("档案备注"));
    QCOMPARE(again.Pairs().value(1).ExcelName, QString("备注"));
}

void TestExcelImport::mappingWindowKeepsItsPlaces()
{
    TestEnv env;
    const TSheet sheet = Read("archives.xlsx");
    TSelectExcelFieldForm form(TImportMapping(false, "001"), Definitions("001"), sheet,
                               TImportTarget::Intake("001", false, Definitions("001")));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const auto places = [&form] {
        QList<QPoint> points;
        for (QWidget *w : {static_cast<QWidget *>(form.Button_Right1), static_cast<QWidget *>(form.Button_ok),
                           static_cast<QWidget *>(form.KXListBox1), static_cast<QWidget *>(form.Grid_Preview)})
            points << w->mapTo(&form, QPoint(0, 0));
        return points;
    };
    const QList<QPoint> before = places();
    // A pair whose column holds a row that cannot be stored: the reasons show, nothing moves.
    form.KXComboBox1->setCurrentIndex(form.KXComboBox1->findText("档案日期"));
    form.KXComboBox2->setCurrentIndex(form.KXComboBox2->findText("档案日期"));
    form.Button_Right1Click();
    QVERIFY(form.List_Errors->isVisible());
    QCOMPARE(places(), before);
    // Drop-down rows taller than the characters.
    for (TKXComboBox *box : {form.KXComboBox1, form.KXComboBox2}) {
        box->showPopup();
        QVERIFY(box->view()->visualRect(box->model()->index(0, 0)).height() >= box->fontMetrics().height() + 6);
        box->hidePopup();
    }
}

void TestExcelImport::importWindow()
{
    TestEnv env;
    AddCategory("001", "G001", "文书档案");
    AddCategory("001002", "001", "发文");
    StoreDefinitions("001");
    QTemporaryDir dir;
    const QString damaged = dir.filePath("坏.xlsx");
    QFile f(damaged);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("不是工作簿");
    f.close();

    TSelectExcelIntoForm form;
    form.TypeCode = "001002";
    form.TypeName = "发文";
    form.show();
    QCOMPARE(form.KXComboEdit2->text(), ArchiveTypePath("001002"));
    QVERIFY(form.DBGridShow->isVisible() && !form.DBGrid1->isVisible());
    // The example sheet a new database ships with: the first row names the columns; the mark its
    // rows are chosen by is not shown.
    QCOMPARE(form.DBGridShow->model()->rowCount(), 4);
    QVERIFY(form.DBGridShow->isColumnHidden(form.DBGridShow->ColumnOf("TEXT_FIELD1")));
    QCOMPARE(form.DBGridShow->model()->index(0, form.DBGridShow->ColumnOf("TEXT_FIELD2")).data().toString(),
             QString("档案编号"));
    QCOMPARE(form.DBGridShow->model()->index(1, form.DBGridShow->ColumnOf("TEXT_FIELD3")).data().toString(),
             QString("关于年度工作计划的通知"));
    form.Button_okClick();
    QCOMPARE(env.ui.last(), QString("必须选择要导入档案资料的Excel文件"));
    // A damaged workbook is reported; the example grid stays.
    env.ui.openFiles << damaged;
    form.KXComboEdit1ButtonClick();
    QCOMPARE(env.ui.last(), "Excel文件:" + damaged + "\r\n该文件打开过程发生错误,数据不能导入");
    QVERIFY(form.DBGridShow->isVisible());
    form.Button_okClick();
    QCOMPARE(env.ui.last(), QString("没有打开Excel文件"));

    env.ui.openFiles << Fixture("archives.xlsx");
    form.KXComboEdit1ButtonClick();
    QVERIFY(form.DBGrid1->isVisible() && !form.DBGridShow->isVisible());
    QCOMPARE(form.DBGrid1->model()->rowCount(), 6);
    form.TypeCode.clear();
    form.Button_okClick();
    QCOMPARE(env.ui.last(), QString("必须选择档案类别"));
    form.TypeCode = "001002";

    // The question declined: the window stays, nothing is written.
    env.ui.clear();
    env.ui.answers << false;
    OnNextModal([](QDialog *d) {
        auto *fields = static_cast<TSelectExcelFieldForm *>(d);
        for (int i = 0; i < 4; ++i) {
            fields->KXComboBox1->setCurrentIndex(i);
            fields->KXComboBox2->setCurrentIndex(fields->KXComboBox2->findText(i == 3 ? "页数" : fields->KXComboBox1->currentText()));
            fields->Button_Right1Click();
        }
        fields->Button_okClick();
    });
    form.Button_okClick();
    QCOMPARE(env.ui.texts(), QStringList{"档案类别: 文书档案\n\r导入新的EXCEL文件中的资料时档案临时中转库该类别下的档案记录将被删除,"
                                         "是否开始导入 ?"});
    QVERIFY(form.isVisible());
    QCOMPARE(Count("SELECT COUNT(*) FROM KX_TARCHIVE_MASTER_TABLE"), 0);

    // Yes: the rows left out are listed, then the end is told and the window closes with OK.
    env.ui.clear();
    QString listed;
    OnNextModal([](QDialog *d) { static_cast<TSelectExcelFieldForm *>(d)->Button_okClick(); });
    OnNextModal([&listed](QDialog *d) {
        listed = static_cast<TErrorMsgForm *>(d)->Memo->toPlainText();
        d->accept();
    });
    form.Button_okClick();
    // The specified text first, the counts after it.
    QCOMPARE(env.ui.texts().mid(1), QStringList{"档案资料导入完成\n共导入4行资料,1行有错误没有导入"});
    QVERIFY(listed.startsWith("档案记录:坏的日期和页数\n第6行: 档案日期\"明年\"不是日期\n"));
    QCOMPARE(form.result(), int(QDialog::Accepted));
    QCOMPARE(Count("SELECT COUNT(*) FROM KX_TARCHIVE_MASTER_TABLE WHERE ARCHIVE_TYPE_ID = '001002'"), 4);

    // The item window: closing the mapping window closes it without importing.
    TSelectArchivesDetailExcelIntoForm items;
    items.ArchiveKey = "K1";
    items.TypeCode = "001";
    QCOMPARE(items.windowTitle(), QString("档案明细资料从Excel文件导入窗口"));
    QCOMPARE(items.Label1->text(), QString("选择档案明细资料的Excel文件"));
    items.show();
    items.Button_okClick();
    QCOMPARE(env.ui.last(), QString("必须选择要导入档案明细的Excel文件"));
    env.ui.openFiles << Fixture("onecolumn.xlsx");
    items.KXComboEdit1ButtonClick();
    OnNextModal([](QDialog *d) {
        QCOMPARE(d->objectName(), QString("SelectArchivesDetailExcelFieldForm"));
        QCOMPARE(static_cast<TSelectExcelFieldForm *>(d)->Label2->text(), QString("档案明细资料字段"));
        static_cast<TSelectExcelFieldForm *>(d)->Button_CloseClick();
    });
    items.Button_okClick();
    QCOMPARE(items.result(), int(QDialog::Rejected));
    QVERIFY(!items.isVisible());
    QCOMPARE(Count("SELECT COUNT(*) FROM KX_ARCHIVE_DETAIL_TABLE"), 0);
}

QTEST_MAIN(TestExcelImport)
#include "tst_excelimport.moc"
