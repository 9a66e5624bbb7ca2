#pragma once
// What each list window hands to "打印报表选择窗口": its list key, the kind of its templates, the
// fields its templates may name, and the data-set lines that bind each role to the window's own
// rows.
#include "printing/PrintTablesLogic.h"

namespace PrintRequests {

// The archive fields of a first-level category: "档案类别", the defined fields, the audit fields.
TPrintFieldsArray ArchiveFields(const QString &topCode, bool master, bool detail);
// The item fields of a first-level category, role "D".
TPrintFieldsArray ItemFields(const QString &topCode, bool master);
// The fields of an archive's lendings, role "D".
TPrintFieldsArray LendFields();

// The archive register, and its editor with the current archive only (archives is then a
// one-row data set): templates of the top category, files in the data folder.
TPrintRequest ArchiveList(const QString &topCode, TReportDataSet *archives);
// An archive with its items (the register's current archive).
TPrintRequest ArchiveItems(const QString &topCode, TReportDataSet *archives, TReportDataSet *items);
// An archive with its lendings.
TPrintRequest ArchiveLendings(const QString &topCode, TReportDataSet *archives, TReportDataSet *lendings);
// The filing intake list: its own rows, templates kept in SYS_PRINT_ARCHIVE_MASTER_TABLE.
TPrintRequest IntakeList(const QString &topCode, TReportDataSet *intake);
// The detail query's and the lending query's results.
TPrintRequest DetailQuery(const QString &topCode, TReportDataSet *rows);
TPrintRequest LendQuery(const QString &topCode, TReportDataSet *rows, const QString &numberTitle,
                        const QString &nameTitle);

} // namespace PrintRequests
