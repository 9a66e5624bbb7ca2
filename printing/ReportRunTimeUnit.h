#pragma once
// TReportRunTime: loads a template, fills it with the rows of the windows' data sets, and prints
// the pages, previews them in "打印预览" or writes them into a PDF file.
#include "printing/PrintTablesLogic.h"
#include "printing/ReportDrawUnit.h"
#include "printing/ReportRunTimeLogic.h"

#include <QObject>
#include <functional>

class QPrinter;
class QWidget;

class TReportRunTime : public QObject {
    Q_OBJECT
public:
    explicit TReportRunTime(QObject *owner = nullptr);

    QStringList SetData;  // "SetDataSet(role,Form.Component);" and "SETVARVALUE(name,value);"
    bool AddSpace = false;
    TPrintFieldsArray PrintFields; // for the placeholders of the next template loaded
    QHash<QString, TReportDataSet *> DataSets;

    // The template's messages are shown; false when it cannot be used.
    bool LoadFromStream(const QByteArray &bytes);
    void SetVarValue(const QString &name, const QString &value);
    void SetDefaultDataSet(TReportDataSet *dataSet) { m_default = dataSet; }
    // A list's template (content, read with fields) with the list's rows and the organisation's
    // name; false when the template cannot be used (the message shown).
    bool Load(const TPrintRequest &request, const TPrintFieldsArray &fields, const QByteArray &content);

    // Builds the pages under the progress window; false (the message shown) when none were made.
    bool Build();
    bool Build(TProgress &progress);
    const QList<QByteArray> &Pages() const { return m_pages; }

    bool Print(bool withDialog, QWidget *owner = nullptr);
    // exportRows, when given, is what the preview's "导到Excel" does.
    bool PrintPreview(QWidget *owner = nullptr, std::function<void()> exportRows = {});

    // Whether a printer is installed; without one, printing warns "未安装打印机".
    static bool HasPrinter();
    // The pages onto printer (a new one when null); the dialog asks the range first. Shows the
    // messages.
    static bool PrintPages(const TReportPages &pages, bool withDialog, QWidget *owner = nullptr,
                           const bool *abort = nullptr, QPrinter *printer = nullptr);
    // "打印设置": the printer and its settings for the next print; false without a printer.
    static bool SetUpPrinter(QPrinter &printer, QWidget *owner);
    // The pages into a PDF file the user chooses; name is the file name proposed (without ".pdf").
    static bool SavePdf(const TReportPages &pages, const QString &name = QString());

private:
    TReportTemplate m_template;
    bool m_loaded = false;
    TReportDataSet *m_default = nullptr;
    QHash<QString, QString> m_variables;
    QList<QByteArray> m_pages;
};
