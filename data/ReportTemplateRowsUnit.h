#pragma once
// The report template rows a new database starts with, copied from the shipped source files.
#include "data/ProgressUnit.h"

#include <QString>

struct TDefaultTemplate {
    QString suffix;
    QString sourceFile;
    QString name;
    QString type;
};

// The five kinds, in the order they are created.
const TDefaultTemplate (&DefaultTemplateKinds())[5];

// Creates the missing template rows of one index (the index + each kind's suffix), copying each
// source file to its PRINT_ID. A kind whose source is missing is skipped; one whose copy or row
// fails is left out and the others still made. False when any failed.
bool CreateReportTemplates(const QString &index);

// Creates the missing template rows for indexes 201 to 204; the position counts indexes (1..4).
// Kinds whose source file is missing are skipped. False on an engine or copy error.
bool CreateDefaultReportTemplates(TProgress &progress = NoProgress());
