#pragma once
// kxarchive report: a list printed through its templates into a PDF file, or exported into a
// workbook, with no window.
#include "app/CommandLineUnit.h"

// The command's row of the command table.
CommandLine::TCommand ReportCommandRow();
