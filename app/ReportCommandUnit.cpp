/*
 * Runs the report command. It connects to the data folder's database, lets TReportSource find the
 * list, rows and template the arguments name, and writes either a PDF of the printed pages or an
 * Excel workbook of the list. WritePdf builds the pages from the fixed category list or through
 * the report runtime. WriteWorkbook uses the same exporter as the list's Excel command. Run turns
 * each outcome into an exit code and reports database errors thrown along the way as one message.
 */
#include "app/ReportCommandUnit.h"

#include "app/ReportCommandLogic.h"
#include "data/DMUnit.h"
#include "data/EngineUnit.h"
#include "data/KXFun.h"
#include "data/SessionUnit.h"
#include "data/SettingNamesUnit.h"
#include "excel/KXExcelUnit.h"
#include "printing/ReportDrawUnit.h"
#include "printing/ReportRunTimeUnit.h"

#include <QCommandLineParser>

namespace {

using enum CommandLine::TExit;
using CommandLine::Say;

const QCommandLineOption kList(QStringLiteral("list"),
                               QStringLiteral("要打印的列表: archives 档案资料(档案资料录入编辑管理的列表), lendings "
                                              "档案借阅记录查询的列表, categories 档案类别列表"),
                               QStringLiteral("列表"));
const QCommandLineOption kCategory(QStringLiteral("category"),
                                   QStringLiteral("档案类别编号: 列出这个类别和它下级类别的档案或借阅记录, 用这个类别"
                                                  "的第一级类别的报表模板; categories 从这个类别开始, G001 是全部类别"),
                                   QStringLiteral("类别编号"));
const QCommandLineOption kTemplate(QStringLiteral("template"),
                                   QStringLiteral("报表模板的标题, 不给出时用列表的第一个报表模板; categories 的模板是"
                                                  "\"不打印序号\"或\"打印序号\""),
                                   QStringLiteral("模板标题"));
const QCommandLineOption kWhere(QStringLiteral("where"),
                                QStringLiteral("查找条件\"字段 关系 值\": 字段是列表的查找字段的标题或字段名, 关系是"
                                               "相似、开头是、等于、不等于、小于等于、大于等于或 =、<>、<=、>="),
                                QStringLiteral("条件"));
const QCommandLineOption kPdf(QStringLiteral("pdf"), QStringLiteral("把打印的页写成这个PDF文件"),
                              QStringLiteral("文件"));
const QCommandLineOption kXlsx(QStringLiteral("xlsx"),
                               QStringLiteral("把列表导出到这个Excel工作簿(与\"导到Excel\"相同)"),
                               QStringLiteral("文件"));

// What the list's print would give, into a PDF file.
int WritePdf(const ReportCommand::TReportSource &source, const QString &path)
{
    TReportPages pages;
    if (source.IsFixedList()) {
        TQtTextMeasurer measure;
        // The fixed category list is laid out directly, with text measured by a Qt-based measurer.
        pages = ListReport::Build(source.FixedList().Report, *source.FixedList().Rows, measure);
    } else {
        TReportRunTime runtime;
        if (!runtime.Load(source.Request(), source.TemplateFields(), source.Template()))
            return Failed;
        // Pages short of a full page are filled out as a full page only when the whole-page
        // setting is on, as in the window's print.
        runtime.AddSpace = IsSettingYes(SettingName::WholePage);
        // The runtime's own message ("没有数据记录", a build error) is on the standard error.
        if (!runtime.Build(NoProgress()))
            return Failed;
        pages = runtime.Pages();
    }
    if (!ReportDraw::WritePdf(path, pages))
        return Say(stderr, QStringLiteral("PDF文件保存过程发生错误:") + path, Failed);
    // The success line tells how many pages were written.
    return Say(stdout, QStringLiteral("报表已写成PDF文件:") + path + QStringLiteral(" (") + QString::number(pages.size())
                           + QStringLiteral("页)"),
               Done);
}

// What the list's "导到Excel" would give, into a workbook.
int WriteWorkbook(const ReportCommand::TReportSource &source, const QString &path)
{
    const TExcelExport &excel = source.Excel();
    // The exporter reads the list's rows through a wrapper, and its report name and serial number
    // come from the list's Excel description.
    const TReportExcelRows rows(source.ExcelRows());
    TKXExcel writer;
    writer.DataSet = &rows;
    writer.ReportName = excel.ReportName;
    writer.SerialNumber = excel.SerialNumber;
    // The exporter's refusal is checked first, so no file is written when it refuses.
    if (const QString refusal = writer.Refusal(); !refusal.isEmpty())
        return Say(stderr, refusal, Failed);
    if (!writer.WriteFile(path, excel.Columns, excel.Titles, {}))
        return Say(stderr, QStringLiteral("Excel文件保存过程发生错误:") + path, Failed);
    return Say(stdout, QStringLiteral("列表已导出到Excel文件:") + path, Done);
}

int Run(const QCommandLineParser &parser)
{
    // The database and the session values must be ready before TReportSource::Open is called.
    MapSongFont();
    if (!CommandLine::FindDataFolder() || !TDM().ConnectMainDatabase())
        return Failed;
    try {
        // The company name is loaded into the session before the source opens.
        CompanyName = GetSQLString(kDatabaseName, QStringLiteral("SELECT COMPANY_NAME FROM  SYS_COMPANY_TABLE "));
        ReportCommand::TReportSource source;
        const QString refusal = source.Open({parser.value(kList), parser.value(kCategory), parser.value(kTemplate),
                                             parser.value(kWhere)});
        if (!refusal.isEmpty())
            return Say(stderr, refusal, Failed);
        // When --pdf is absent, --xlsx is taken as the output.
        return parser.isSet(kPdf) ? WritePdf(source, parser.value(kPdf)) : WriteWorkbook(source, parser.value(kXlsx));
    } catch (const EDBEngineError &e) {
        return Say(stderr, QStringLiteral("数据库操作错误:") + e.error.text(), Failed);
    }
}

} // namespace

CommandLine::TCommand ReportCommandRow()
{
    using Need = CommandLine::TNeed;
    // The row gives the name and description, no positional arguments, the needs of the six
    // options, two notes, a flag and the handler Run.
    return {QStringLiteral("report"),
            QStringLiteral("把档案资料、借阅记录或档案类别列表按报表模板写成PDF文件, 或导出到Excel"),
            {},
            {{kList, Need::Required},
             {kCategory, Need::Required},
             {kTemplate, Need::Optional},
             {kWhere, Need::Optional},
             {kPdf, Need::OneOf},
             {kXlsx, Need::OneOf}},
            {QStringLiteral("打印的内容与程序窗口里打印的相同: 同样的行, 同样的报表模板, 同样的\"不满整页按整页打印\"设置。"),
             QStringLiteral("例如: kxarchive report --list archives --category 001 --where \"档案编号 开头是 WS\" --pdf "
                            "档案目录.pdf")},
            true,
            Run};
}
