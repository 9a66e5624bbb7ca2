/*
 * Holds the process-wide session values, empty, false or zero at start except the detail caption
 * and four colours, which are converted from stored blue-green-red numbers when the program loads.
 */
#include "data/SessionUnit.h"

int BgrToRgb(int bgr)
{
    const int b = (bgr >> 16) & 0xFF, g = (bgr >> 8) & 0xFF, r = bgr & 0xFF;
    return (r << 16) | (g << 8) | b;
}

QString UserName;
QString UserID;
bool IsSystemUser = false;
QString ImeName;
QString CompanyName;
QString DataPath;
QString AppPath;
QString TempPath;
QString WorkDate;
QString DetailName = QStringLiteral("档案明细资料");
int TypeDigits = 0;
bool FirstRun = false;
QString ApplicationTitle;

int EditColor = BgrToRgb(16645614);
int FocusColor = BgrToRgb(16316359);
int BrowseColor = BgrToRgb(15858430);
int LabelColor = BgrToRgb(12058046);
