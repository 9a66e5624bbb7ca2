#pragma once
// The report templates a category starts with: five shipped source files in the data folder,
// copied to a file per category and registered in SYS_PRINT_NAME_TABLE.
#include <QSqlDatabase>
#include <QString>

struct TDefaultTemplate {
    QString suffix;
    QString sourceFile;
    QString name;
    QString type;
};

// The five kinds, in the order they are created.
const TDefaultTemplate (&DefaultTemplateKinds())[5];

// True for the names of the shipped source files.
bool IsTemplateSource(const QString &fileName);

// Writes the shipped sources missing from dataPath; false when one cannot be written.
bool InstallTemplateSources(const QString &dataPath);

// Creates the missing template rows of one index (the index + each kind's suffix), copying each
// source file to its PRINT_ID. A kind whose source is missing is skipped; one whose copy or row
// fails is left out and the others still made. False when any failed.
bool CreateReportTemplates(const QString &index);
bool CreateReportTemplates(QSqlDatabase db, const QString &dataPath, const QString &index);

// Templates for the first-level categories made before the templates were shipped: each
// category that has no template row at all gets the five.
bool CreateMissingCategoryTemplates(QSqlDatabase db, const QString &dataPath);

// A name that stays inside its folder: no separator, not "." or "..".
bool IsPlainFileName(const QString &name);
// A name under which a template's content may be written: of the template form (PRINT_ID: letters
// and digits, an index with its suffix or a time-stamp key), and none of the program's own files
// (the database, the shipped template sources).
bool IsTemplateFileName(const QString &name);
// A template file the program may delete: such a name, and a file in that folder.
bool IsRemovableTemplateFile(const QString &directory, const QString &id);
