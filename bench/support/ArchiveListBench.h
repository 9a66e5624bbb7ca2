#pragma once
// What the benchmarks of printed archive lists share: the archives of category 001 and the list
// of the shipped archive-list template drawn straight with QPainter, the reference of the report
// benchmarks.
#include "printing/ReportTemplateLogic.h"

#include <QString>

class TKXQuery;

// Category 001 with archives WS-000000 …, in one transaction; false when a row fails.
bool FillArchives(int archives);

// Every page of the archive list drawn straight with QPainter from the query's rows into a PDF
// file, with the template's column widths, line heights and page breaks already known; the
// number of pages.
int DrawArchiveListByHand(const QString &path, TKXQuery &query, const TReportTemplate &layout, int rowsPerPage);
