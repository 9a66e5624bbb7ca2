#pragma once
// Process-wide values set at start-up and logon and read everywhere.
#include <QString>

extern QString UserName;
extern QString UserID;
extern bool IsSystemUser;
extern QString ImeName;
extern QString CompanyName;
extern QString DataPath;   // database directory, no trailing separator
extern QString AppPath;    // parent of DataPath
extern QString TempPath;
extern QString WorkDate;   // today as YYYY-MM-DD
extern QString DetailName; // caption word for detail records
extern int TypeDigits;
extern bool FirstRun;
// The program's title, by which a second start finds the running one (empty: the executable's name).
extern QString ApplicationTitle;

// Colours as 0xRRGGBB.
extern int EditColor;
extern int FocusColor;
extern int BrowseColor;
extern int LabelColor;

// Turns a stored colour number (blue, green, red bytes from the high end) into 0xRRGGBB.
int BgrToRgb(int bgr);
