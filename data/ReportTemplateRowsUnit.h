#pragma once
// The report templates a category starts with: shipped source files in the data folder, copied
// to a file per category and registered in SYS_PRINT_NAME_TABLE.
#include <QSqlDatabase>
#include <QString>

struct TDefaultTemplate {
    QString suffix; // of the list's PRINT_INDEX
    QString sourceFile;
    QString name;
    QString type;
    // A second template of a list: its PRINT_ID is the index + this; it is made when the list
    // holds no template of its own id or title (the first of a list only when the list is empty).
    QString idSuffix = {};
};

// The kinds, in the order they are created.
const QList<TDefaultTemplate> &DefaultTemplateKinds();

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
// category that has no template row at all gets them all.
bool CreateMissingCategoryTemplates(QSqlDatabase db, const QString &dataPath);
// A template shipped later (a second template of a list) for every first-level category that
// lacks it; its source is installed first.
bool AddShippedTemplate(QSqlDatabase db, const QString &dataPath, const QString &sourceFile);

// A name that stays inside its folder: no separator, not "." or "..".
bool IsPlainFileName(const QString &name);
// A name under which a template's content may be written: of the template form (PRINT_ID: letters
// and digits, an index with its suffix or a time-stamp key), and none of the program's own files
// (the database, the shipped template sources).
bool IsTemplateFileName(const QString &name);
// A template file the program may delete: such a name, and a file in that folder.
bool IsRemovableTemplateFile(const QString &directory, const QString &id);
