/*
 * Takes a report from template bytes to printed, previewed or PDF output. Load or LoadFromStream
 * parses the stream and converts its placeholders. Build then runs the report builder with the
 * data-set script, the data sets, the default set and the variables, and keeps the resulting pages
 * in m_pages. Print and PrintPreview rebuild those pages on each call before using them. The
 * static helpers PrintPages and SavePdf work on any page list, and they report failures through
 * ShowInfo, ShowWarning or ShowError rather than returning text.
 */
#include "printing/ReportRunTimeUnit.h"

#include "controls/ModalUnit.h"
#include "controls/ProgressScopeUnit.h"
#include "data/KXFun.h"
#include "data/SessionUnit.h"
#include "data/UiSeam.h"
#include "printing/PreviewUnit.h"
#include "printing/PrinterPaperUnit.h"
#include "printing/ReportStreamLogic.h"

#include <QDir>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

namespace {

// The progress window's "停止", or the preview's "中止打印".
class TAbortableProgress final : public TProgress {
public:
    // abort is kept as a pointer and read on every StopPressed call, so the flag it points to must
    // outlive this object.
    TAbortableProgress(TProgress &inner, const bool *abort) : m_inner(inner), m_abort(abort) {}
    void SetCaption(const QString &caption) override { m_inner.SetCaption(caption); }
    void SetMaximum(qint64 maximum) override { m_inner.SetMaximum(maximum); }
    void SetPosition(qint64 position) override { m_inner.SetPosition(position); }
    // Either source can stop the job: the inner window's stop button, or a true flag behind abort.
    // A null abort leaves only the inner check.
    bool StopPressed() override { return m_inner.StopPressed() || (m_abort && *m_abort); }

private:
    TProgress &m_inner;
    const bool *m_abort;
};

// Results not named here get the generic incomplete-print message. That includes Done, which
// reaches this function from PrintPages when painting finished but the printer is in its error
// state.
QString PrintFailure(ReportDraw::TPaintResult result)
{
    switch (result) {
    case ReportDraw::TPaintResult::NotStarted:
        return QStringLiteral("打印机不能开始打印,请检查打印机是否可用");
    case ReportDraw::TPaintResult::BadPage:
        return QStringLiteral("报表页面数据已损坏,不能打印");
    default:
        return QStringLiteral("打印过程发生错误,报表没有打印完");
    }
}

} // namespace

TReportRunTime::TReportRunTime(QObject *owner) : QObject(owner) {}

bool TReportRunTime::LoadFromStream(const QByteArray &bytes)
{
    // m_loaded is cleared first, so a refused stream makes Build return false instead of building
    // from the previously loaded template, which stays in m_template.
    m_loaded = false;
    ReportStream::TReadResult read = ReportStream::Read(bytes);
    // A wrong magic number gets its own message; every other refusal gets the damaged-report
    // message.
    if (read.Status == ReportStream::TReadStatus::BadMagic) {
        ShowInfo(ReportStream::kBadMagicRuntime);
        return false;
    }
    if (!read.ok()) {
        ShowInfo(ReportStream::kDamaged);
        return false;
    }
    m_template = read.Template;
    // Placeholders are converted with whatever PrintFields holds at this moment, which is why Load
    // assigns PrintFields before reading the stream.
    ReportRunTime::ConvertPlaceholders(m_template, PrintFields);
    m_loaded = true;
    return true;
}

// QHash::insert replaces any existing value, so the last value set for a name is the one Build
// passes to the builder.
void TReportRunTime::SetVarValue(const QString &name, const QString &value) { m_variables.insert(name, value); }

bool TReportRunTime::Load(const TPrintRequest &request, const TPrintFieldsArray &fields, const QByteArray &content)
{
    PrintFields = fields;
    if (!LoadFromStream(content))
        return false;
    // The request's lines and data sets are taken only after the template is accepted; on refusal
    // the previous SetData and DataSets stay as they were.
    SetData = request.DataSetLines;
    DataSets = request.DataSets;
    SetDefaultDataSet(request.DefaultDataSet);
    SetVarValue(QStringLiteral("单位名称"), CompanyName);
    return true;
}

bool TReportRunTime::Build()
{
    TProgressScope progress(QStringLiteral("正在形成报表......"));
    return Build(progress);
}

bool TReportRunTime::Build(TProgress &progress)
{
    // Pages are cleared before the loaded check, so any failed build leaves Pages() empty rather
    // than holding an older result.
    m_pages.clear();
    if (!m_loaded)
        return false;
    TQtTextMeasurer measure;
    ReportRunTime::TReportBuilder builder(measure);
    builder.Script = SetData;
    builder.DataSets = DataSets;
    builder.DefaultDataSet = m_default;
    builder.AddSpace = AddSpace;
    for (auto it = m_variables.cbegin(); it != m_variables.cend(); ++it)
        builder.SetVariable(it.key(), it.value());
    const ReportRunTime::TBuildResult result = builder.Build(m_template, progress);
    // Builder messages are shown even when the build succeeds.
    for (const QString &message : std::as_const(result.Messages))
        ShowInfo(message);
    if (!result.Ok)
        return false;
    m_pages = result.Pages;
    return true;
}

bool TReportRunTime::Print(bool withDialog, QWidget *owner)
{
    // Nothing is built for a printer that is not there.
    if (!HasPrinter()) {
        ShowWarning(QStringLiteral("未安装打印机"));
        return false;
    }
    // Build runs on every print, so data changed since the last build is what gets printed;
    // printing is skipped when the build fails.
    return Build() && PrintPages(m_pages, withDialog, owner);
}

bool TReportRunTime::PrintPreview(QWidget *owner, std::function<void()> exportRows)
{
    if (!Build())
        return false;
    TPreviewForm preview(m_pages, owner);
    preview.SetExcelExport(std::move(exportRows));
    // Returns true once the preview closes, whatever the user did in it.
    ExecModal(&preview);
    return true;
}

bool TReportRunTime::HasPrinter() { return !QPrinterInfo::availablePrinterNames().isEmpty(); }

bool TReportRunTime::SetUpPrinter(QPrinter &printer, QWidget *owner)
{
    if (!HasPrinter()) {
        ShowWarning(QStringLiteral("未安装打印机"));
        return false;
    }
    Printers::UseDefault(printer);
    QPrintDialog dialog(&printer, owner);
    dialog.setWindowTitle(QStringLiteral("打印设置"));
    // The page range is not offered here; PrintPages asks for it, once the page count is known.
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    return ExecModal(&dialog) == QDialog::Accepted;
}

bool TReportRunTime::PrintPages(const TReportPages &pages, bool withDialog, QWidget *owner, const bool *abort,
                                QPrinter *chosen)
{
    if (!HasPrinter()) {
        ShowWarning(QStringLiteral("未安装打印机"));
        return false;
    }
    if (pages.isEmpty())
        return false;
    // With no printer passed in, a local high-resolution printer is used. A printer passed in
    // keeps the settings chosen earlier, for example in SetUpPrinter.
    QPrinter local(QPrinter::HighResolution);
    QPrinter &printer = chosen ? *chosen : local;
    // Without a default the job would go nowhere: the first printer takes it.
    Printers::UseDefault(printer);
    printer.setDocName(QStringLiteral("未命名报表"));
    // Zero-based page indices that default to every page.
    int from = 0, to = int(pages.size()) - 1;
    if (withDialog) {
        QPrintDialog dialog(&printer, owner);
        dialog.setMinMax(1, int(pages.size()));
        dialog.setFromTo(1, int(pages.size()));
        if (ExecModal(&dialog) != QDialog::Accepted)
            return false;
        if (printer.printRange() == QPrinter::PageRange) {
            // The dialog's one-based numbers are clamped into the page list and made zero-based,
            // with to kept at least at from. With 5 pages and a request for 2 to 9: from = 2 - 1 =
            // 1 and to = 5 - 1 = 4. A request for 4 to 1 gives from = 3 and to = qBound(4, 1, 5) -
            // 1 = 3, which is only page 4.
            from = qBound(1, printer.fromPage(), int(pages.size())) - 1;
            to = qBound(from + 1, printer.toPage(), int(pages.size())) - 1;
        }
    }
    ReportDraw::TPaintResult painted;
    {
        // The progress window lives in its own block, so it is closed before any error message
        // appears.
        TProgressScope scope(QStringLiteral("正在打印......"), true);
        TAbortableProgress progress(scope, abort);
        painted = ReportDraw::PaintPages(printer, pages, from, to, progress);
    }
    // Success needs both a finished paint and a printer that is not in its error state.
    if (painted == ReportDraw::TPaintResult::Done && printer.printerState() != QPrinter::Error)
        return true;
    // Stopped by the user: nothing to tell. Anything else must not end in silence.
    if (painted != ReportDraw::TPaintResult::Stopped)
        ShowError(PrintFailure(painted));
    return false;
}

bool TReportRunTime::SavePdf(const TReportPages &pages, const QString &name)
{
    // An empty name proposes "报表.pdf".
    const QString path = Ui().chooseSaveFile(QStringLiteral("保存PDF文件"),
                                             (name.isEmpty() ? QStringLiteral("报表") : name) + QStringLiteral(".pdf"),
                                             QStringLiteral("PDF文件 (*.pdf)"));
    // An empty path means the user cancelled; false is returned with no message.
    if (path.isEmpty())
        return false;
    bool ok = false;
    {
        // The progress window closes before the result message is shown.
        TProgressScope progress(QStringLiteral("正在保存PDF文件......"));
        ok = ReportDraw::WritePdf(path, pages, progress);
    }
    if (ok)
        ShowDone(QStringLiteral("PDF文件已保存到：") + QDir::toNativeSeparators(path));
    else
        ShowInfo(QStringLiteral("PDF文件保存过程发生错误:") + path);
    return ok;
}
