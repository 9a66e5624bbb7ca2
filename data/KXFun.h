#pragma once
// Free functions every window uses: one-shot SQL, message boxes, settings, small text helpers.
#include "data/ProgressUnit.h"

#include <QDate>
#include <QIODevice>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

class QObject;
class QSettings;

// ---- SQL helpers (each makes its own query on the named database) ----
bool ExecSQL(const QString &databaseName, const QString &sql);
// Opens a query; the engine's error passes to the caller as EDBEngineError.
std::unique_ptr<QSqlQuery> OpenSQL(const QString &databaseName, const QString &sql);
QString GetSQLString(const QString &databaseName, const QString &sql);
double GetSQLNumber(const QString &databaseName, const QString &sql);
// One column: that value; several: a QVariantList of the first row; no row: invalid.
QVariant GetSQLRow(const QString &databaseName, const QString &sql);
// Texts of one column over every row, first to last (what FillComboItems puts in a combo).
QStringList ColumnTexts(QSqlQuery &query, const QString &fieldName);

// ---- Message boxes ----
bool AskYesNo(const QString &text);
// An information box with OK and Cancel; true for OK.
bool AskOkCancel(const QString &text);
void ShowError(const QString &text);
void ShowErrorOn(QObject *owner, const QString &text);
void ShowInfo(const QString &text);
void ShowInfoOn(QObject *owner, const QString &text);
// Work that succeeded ("口令改变成功"): the same caption, with the sign of information, not of a
// warning.
void ShowDone(const QString &text);
// An information box captioned "警告".
void ShowWarning(const QString &text);
// How many messages and questions were shown so far. A message put off until a focus change has
// finished compares it, so that one fault that something else reported meanwhile is not told twice.
quint64 MessageCount();

// ---- Settings store (the machine-wide key) ----
// Null when the store cannot be opened for writing.
std::unique_ptr<QSettings> OpenSettingsStore();
QString ReadSetting(const QString &name);
QString ReadIntSetting(const QString &name);
void WriteSetting(const QString &name, const QString &value);
void DeleteSetting(const QString &name);
QString GetBackupFolder(const QString &name, bool ask);
QString CheckBackupFolder(const QString &name, const QString &path, bool canChoose);

// ---- Settings rows of SYS_ID_TABLE ----
bool IsSettingYes(const QString &name);
QString ReadIdSetting(const QString &name);
void SaveSetting(const QString &name, const QString &value);
void LoadTypeDigits();

// ---- Rights catalogue names ----
QString GetProgramName(const QString &composeId, const QString &programId, const QString &suffix);
bool RenameProgram(const QString &newName, const QString &composeId, const QString &programId,
                   const QString &suffix);

// ---- Archive categories ----
// The category and every category below it: " (A.ARCHIVE_TYPE_ID >= '001002' AND A.ARCHIVE_TYPE_ID <
// '001003')", a range an index answers (the alias with its dot only when given).
QString TypeCodeCondition(const QString &code, int level, const QString &alias = {});
QString TypeCodeConditionOf(const QString &code, const QString &alias = {});
QString TypeCodeRoot(const QString &code);
QString ArchiveTypePath(const QString &typeId);
// True for the rows whose text of expression holds digits only (or nothing), in SQL every engine
// reads: a number counter counts only the numbers among what was typed ("A-1", "第1页").
QString DigitsOnlyCondition(const QString &expression);

// ---- Small helpers ----
// Whole numbers from here on are no longer exact in a double, so counting stops below it.
inline constexpr double kLargestExactInteger = 9007199254740992.0; // 2^53
double MoneyToNumber(const QString &text);
// The length of a text in bytes of the GBK code page, the unit text column widths are given in.
int GbkBytes(const QString &text);
// Characters the database cannot give back as they were given: NUL (it also ends a statement's
// text), U+FFFE, U+FFFF and a half of a surrogate pair standing alone. Typed or imported values
// holding one are refused with UnstorableMessage; searches read them as blanks.
bool IsStorableText(const QString &text);
QString BlankUnstorable(const QString &text);
QString UnstorableMessage(const QString &label);
QString ZeroPad(const QString &text, int n);
QString GetToken(const QString &text, const QString &separator, int index);
// Under a rule, a value too large to count in units of the extra decimal is refused: empty text
// and ok false.
QString FormatRounded(int decimals, const QString &rule, double value, bool *ok = nullptr);
bool DirectoryExists(const QString &path);
QString GetTempDir();
// The program's own temporary folder inside TempPath (copies handed to the desktop's programs,
// exported workbooks), readable by this user only, made once per run; empty when it cannot be
// made. Its name carries the run's process number.
QString PrivateTempFolder();
// Removes this run's temporary folder (the program ends).
void RemovePrivateTempFolder();
// Removes the temporary folders earlier runs left in TempPath: only names of the program's own
// form, and not those of a run that still goes on.
void RemoveLeftTempFolders();

// ---- Files handed to the desktop ----
enum class TDesktopOpen { Opened, SaveCopy, Declined };
// Opens a file with the desktop's program for its kind. When no program opens that kind, says
// so and asks whether to save a copy where the user chooses: SaveCopy when the answer is yes.
TDesktopOpen OpenWithDesktop(const QString &path);
// The save dialog proposing name, then a copy of source there (written beside the target and
// renamed over it when complete), confirmed or refused with a word; false when not saved.
bool SaveCopyAs(const QString &source, const QString &name, const QString &filter);
// True when path is folder itself or lies below it.
bool IsInsideFolder(const QString &path, const QString &folder);
// Writes bytes beside path and renames them over it only when every byte is on disk: a failed
// write leaves the old file as it was.
bool SaveFileWhole(const QString &path, const QByteArray &bytes);
// The mode for a QSaveFile the caller fills itself: unbuffered, since Qt 6.4's QSaveFile renames
// even when writing its last buffered bytes fails (a full disk then replaces a file by a stump).
inline constexpr QIODevice::OpenMode kSaveFileMode = QIODevice::WriteOnly | QIODevice::Unbuffered;
// Copies the file source over target in pieces, showing them on progress (the window stays painted
// on large files); target is written beside it and renamed over it only when complete.
bool CopyFileWhole(const QString &source, const QString &target, TProgress &progress = NoProgress());
// Copies a file, or a folder with everything in it; a target inside the source folder is refused.
bool CopyFiles(const QString &source, const QString &target);
void RefreshWorkDate();
// The date as the user reads it: YYYY年MM月DD日.
QString ChineseDate(const QDate &date);
