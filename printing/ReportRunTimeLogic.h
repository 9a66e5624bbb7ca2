#pragma once
// Fills a template with data: placeholders bound to data sets and variables, pages built record
// by record with repeated header and footer lines, running totals and page numbers. Each finished
// page is kept as a page stream (the template stream with its texts filled in).
#include "data/ProgressUnit.h"
#include "printing/ReportDataSetLogic.h"
#include "printing/ReportLayoutLogic.h"

#include <QDateTime>
#include <QHash>
#include <QStringList>

namespace ReportRunTime {

inline constexpr int kTotalPositions = 41;
inline constexpr QChar kFunctionMark = QChar(96); // the grave accent before a function or variable

// Turns the placeholders typed in the designer into what the runtime reads:
// "{caption}" -> "@role.field", "[caption]" -> "#role.field", "<name>" -> "`name".
void ConvertPlaceholders(TReportTemplate &report, const TPrintFieldsArray &fields);

struct TBuildResult {
    bool Ok = false;
    QList<QByteArray> Pages;
    // Shown to the user in this order; each text once.
    QStringList Messages;
};

class TReportBuilder {
public:
    explicit TReportBuilder(TTextMeasurer &measure) : m_measure(measure) {}

    // "SetDataSet(role,Form.Component);" and "SETVARVALUE(name,value);" lines.
    QStringList Script;
    // The data sets a SetDataSet line may name, by "Form.Component" (or a bare component name).
    QHash<QString, TReportDataSet *> DataSets;
    // Used for every role that no line binds.
    TReportDataSet *DefaultDataSet = nullptr;
    // Fill a partial last page with blank detail rows.
    bool AddSpace = false;
    QDateTime Now = QDateTime::currentDateTime();

    void SetVariable(const QString &name, const QString &value);
    QString Variable(const QString &name) const;

    // The template must have its placeholders converted.
    TBuildResult Build(const TReportTemplate &report, TProgress &progress = NoProgress());

private:
    struct Pass;
    void applyScript();
    TReportDataSet *dataSetOf(const QString &role) const;

    TTextMeasurer &m_measure;
    QHash<QString, QString> m_variables;
    QHash<QString, TReportDataSet *> m_bindings;
};

// The messages the runtime shows.
inline const QString kNoRecords = QStringLiteral("没有数据记录");
inline const QString kBuildError = QStringLiteral("形成报表时发生错误，请检查各项参数与模板设置等是否正确");

} // namespace ReportRunTime
