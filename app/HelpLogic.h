#pragma once
// The help page shipped with the program, opened with the desktop's default program.
#include <QString>

inline const QString kHelpFileName = QStringLiteral("KXzuze管理系统单机版帮助.html");

// Puts the help page beside the data and opens it with the desktop's program (without one the
// user may keep a copy); what to tell the user when the page could not be written, else empty.
QString OpenHelpFile();
