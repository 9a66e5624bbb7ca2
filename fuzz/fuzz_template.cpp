// A report template stream, as a template file, a saved print table's blob or a page of the
// runtime hands it over. A stream that is read must write back to the same bytes once written
// (what the designer saves, it opens again), lay out in the designer, and build pages with rows
// in the runtime, every page a stream that reads again.
#include "FuzzSupport.h"

#include "printing/ReportLayoutLogic.h"
#include "printing/ReportRunTimeLogic.h"
#include "printing/ReportStreamLogic.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    Fuzz::Init(argc, argv);
    return 0;
}

namespace {

// Text measured without fonts: a line of 16 pixels per line break, and one more for every
// 8 pixels of characters beyond the width.
class TPlainMeasurer final : public TTextMeasurer {
public:
    int TextHeight(const TFontRecord &, const QString &text, int width) override
    {
        int lines = 0;
        for (const QStringView line : QStringView(text).split(u'\n'))
            lines += 1 + int(std::min<qint64>(line.size() * 8 / std::max(width, 8), 1000));
        return 16 * std::min(lines, 10000);
    }
};

const TPrintFieldsArray kFields{{QStringLiteral("NAME"), QStringLiteral("名称")},
                                {QStringLiteral("AMOUNT"), QStringLiteral("金额")},
                                {QStringLiteral("PAGES"), QStringLiteral("页数"), QStringLiteral("D"), false, true}};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const ReportStream::TReadResult read = ReportStream::Read(bytes);
    if (!read.ok())
        return 0;

    const QByteArray written = ReportStream::Write(read.Template);
    const ReportStream::TReadResult again = ReportStream::Read(written);
    Fuzz::Check(again.ok(), "a written template reads");
    Fuzz::Check(ReportStream::Write(again.Template) == written, "a written template reads as it was written");

    // The designer lays it out, and what it saves opens again.
    TPlainMeasurer measure;
    TReportTemplate designed = read.Template;
    ReportLayout::Update(designed, measure);
    ReportLayout::TotalHeight(designed);
    Fuzz::Check(ReportStream::Read(ReportStream::Write(designed)).ok(), "a laid-out template reads");

    TReportTemplate report = read.Template;
    ReportRunTime::ConvertPlaceholders(report, kFields);
    TMemoryDataSet master({QStringLiteral("NAME"), QStringLiteral("AMOUNT")});
    TMemoryDataSet detail({QStringLiteral("PAGES")});
    for (int i = 0; i < 3; ++i) {
        master.AddRow({QStringLiteral("合同") + QString::number(i), QString::number(i * 12.5)});
        detail.AddRow({QString::number(i + 1)});
    }
    ReportRunTime::TReportBuilder builder(measure);
    builder.DataSets.insert(QStringLiteral("Form.Master"), &master);
    builder.DataSets.insert(QStringLiteral("Form.Detail"), &detail);
    builder.Script = {QStringLiteral("SetDataSet(M,Form.Master);"), QStringLiteral("SetDataSet(D,Form.Detail);")};
    builder.SetVariable(QStringLiteral("单位名称"), QStringLiteral("档案室"));
    builder.AddSpace = size % 2 == 1;
    const ReportRunTime::TBuildResult built = builder.Build(report);
    for (const QByteArray &page : built.Pages)
        Fuzz::Check(ReportStream::Read(page).ok(), "every page reads");
    return 0;
}
