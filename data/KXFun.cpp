/*
 * Collects shared helpers: SQL wrappers over Engine connections, message boxes through the Ui()
 * seam, an INI settings store with backup-folder choosers, SYS_ID_TABLE and program-name settings,
 * archive category conditions, text and number formatting, and temp-folder and file-copy
 * utilities. The query helpers go through runOrThrow, which translates the SQL for the
 * connection's edition and throws EDBEngineError on failure, whereas ExecSQL reports failure as
 * false. Each message helper increments a counter before its box opens, so callers can tell
 * whether a message was shown in between. The settings functions reopen the store on every call.
 */
#include "data/KXFun.h"

#include "data/EngineUnit.h"
#include "data/SessionUnit.h"
#include "data/SettingNamesUnit.h"
#include "data/UiSeam.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QRegularExpression>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSettings>
#include <QSqlError>
#include <QSqlRecord>
#include <QStandardPaths>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>

namespace {
const QString kInfoCaption = QStringLiteral("提示信息");
const QString kErrorCaption = QStringLiteral("错误信息");

// Returns the executed query positioned before its first row; the thrown error carries the SQL as
// it was before translation.
QSqlQuery runOrThrow(const QString &databaseName, const QString &sql)
{
    const QSqlDatabase db = Engine::Connection(databaseName);
    QSqlQuery q(db);
    if (!q.exec(Engine::TranslateSql(sql, Engine::EditionOf(db))))
        throw EDBEngineError(q.lastError(), sql, db);
    return q;
}

// The folder part of a path, whichever separator it uses. A path ending in a separator (as the
// folder chooser returns it) is that folder itself.
QString withoutLastComponent(const QString &path)
{
    // Example: "C:\a\b.bak" gives "C:\a", "/backup/" gives "/backup", "/x" gives "/", and "file"
    // with no separator gives an empty string.
    const qsizetype cut = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return cut > 0 ? path.left(cut) : (cut == 0 ? path.left(1) : QString());
}

QString withSeparator(const QString &folder)
{
    // Only '/' is checked, so a folder ending in a backslash also gets '/' appended.
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

// Asks for a folder and remembers it under name; empty when cancelled.
QString chooseAndStoreFolder(const QString &name, const QString &start)
{
    // The choice is stored only when the user did not cancel.
    const QString chosen = Ui().chooseFolder(QStringLiteral("选择要保存的目录"), start);
    if (!chosen.isEmpty())
        WriteSetting(name, chosen);
    return chosen;
}
} // namespace

// ---- SQL helpers ----

bool ExecSQL(const QString &databaseName, const QString &sql)
{
    QSqlDatabase db = Engine::Connection(databaseName);
    QSqlQuery q(db);
    static const QRegularExpression change(QStringLiteral("^\\s*(INSERT|UPDATE|DELETE)\\b"),
                                           QRegularExpression::CaseInsensitiveOption);
    // Inside an open transaction, or for any statement not starting with INSERT, UPDATE or DELETE,
    // the SQL runs directly.
    if (Engine::InTransaction(db) || !change.match(sql).hasMatch())
        return Engine::ExecTolerant(q, Engine::TranslateSql(sql));
    // A change on its own is a transaction of its own, so that its log entry is sealed with it.
    Engine::TTransaction transaction(db);
    // commit runs only after the statement succeeded; any failure returns false.
    return transaction.active() && Engine::ExecTolerant(q, Engine::TranslateSql(sql)) && transaction.commit();
}

std::unique_ptr<QSqlQuery> OpenSQL(const QString &databaseName, const QString &sql)
{
    // The caller owns the returned query; SQL errors throw as in runOrThrow.
    return std::make_unique<QSqlQuery>(runOrThrow(databaseName, sql));
}

QString GetSQLString(const QString &databaseName, const QString &sql)
{
    QSqlQuery q = runOrThrow(databaseName, sql);
    // No row gives an empty string.
    return q.next() ? q.value(0).toString() : QString();
}

double GetSQLNumber(const QString &databaseName, const QString &sql)
{
    QSqlQuery q = runOrThrow(databaseName, sql);
    // The value goes through MoneyToNumber, so thousands separators are accepted and unparsable or
    // null values give 0.
    return q.next() ? MoneyToNumber(q.value(0).toString()) : 0.0;
}

QVariant GetSQLRow(const QString &databaseName, const QString &sql)
{
    QSqlQuery q = runOrThrow(databaseName, sql);
    if (!q.next())
        return {};
    const int n = q.record().count();
    // A single column returns the value itself and several return a QVariantList. No row returns
    // an invalid QVariant, which ArchiveTypePath uses to stop.
    if (n == 1)
        return q.value(0);
    QVariantList row;
    for (int i = 0; i < n; ++i)
        row << q.value(i);
    return row;
}

QStringList ColumnTexts(QSqlQuery &query, const QString &fieldName)
{
    QStringList texts;
    // An unknown field name returns an empty list without moving the query; otherwise the query is
    // read to its end.
    const int column = query.record().indexOf(fieldName);
    if (column < 0)
        return texts;
    while (query.next())
        texts << query.value(column).toString();
    return texts;
}

// ---- Message boxes ----

namespace {
quint64 g_messages = 0; // counted before a box opens: its own event loop may run put-off messages
} // namespace

quint64 MessageCount() { return g_messages; }

bool AskYesNo(const QString &text)
{
    ++g_messages;
    return Ui().askYesNo(kInfoCaption, text + QStringLiteral(" ?"), nullptr);
}
bool AskOkCancel(const QString &text)
{
    ++g_messages;
    return Ui().askOkCancel(kInfoCaption, text, nullptr);
}
void ShowError(const QString &text) { ShowErrorOn(nullptr, text); }
void ShowErrorOn(QObject *owner, const QString &text)
{
    ++g_messages;
    Ui().showMessage(TUiSeam::Kind::Error, kErrorCaption, text, owner);
}
void ShowInfo(const QString &text) { ShowInfoOn(nullptr, text); }
void ShowInfoOn(QObject *owner, const QString &text)
{
    ++g_messages;
    Ui().showMessage(TUiSeam::Kind::Info, kInfoCaption, text, owner);
}
void ShowDone(const QString &text)
{
    ++g_messages;
    Ui().showMessage(TUiSeam::Kind::Done, kInfoCaption, text, nullptr);
}
void ShowWarning(const QString &text)
{
    ++g_messages;
    Ui().showMessage(TUiSeam::Kind::Info, QStringLiteral("警告"), text, nullptr);
}

// ---- Settings store ----

std::unique_ptr<QSettings> OpenSettingsStore()
{
    // A non-empty KX_SETTINGS_DIR replaces the platform's generic config location, and the folder
    // is created if missing.
    QString dir = qEnvironmentVariable("KX_SETTINGS_DIR");
    if (dir.isEmpty())
        dir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    QDir().mkpath(dir);
    auto store = std::make_unique<QSettings>(QDir(dir).filePath(QStringLiteral("RUDEZOREZI.ini")),
                                             QSettings::IniFormat);
    // Null when the file cannot be written or reports an error; callers then show a message and do
    // nothing more.
    if (!store->isWritable() || store->status() != QSettings::NoError)
        return nullptr;
    return store;
}

QString ReadSetting(const QString &name)
{
    auto store = OpenSettingsStore();
    if (!store) {
        ShowInfo(QStringLiteral("注册表打开错误"));
        return {};
    }
    return store->value(name).toString();
}

QString ReadIntSetting(const QString &name)
{
    const QString text = ReadSetting(name);
    bool ok = false;
    // Example: " 12 " gives "12", while "1.5" or "abc" give an empty string.
    text.trimmed().toInt(&ok);
    return ok ? text.trimmed() : QString();
}

void WriteSetting(const QString &name, const QString &value)
{
    auto store = OpenSettingsStore();
    if (!store) {
        ShowInfo(QStringLiteral("注册表打开错误"));
        return;
    }
    store->setValue(name, value);
}

void DeleteSetting(const QString &name)
{
    auto store = OpenSettingsStore();
    if (!store) {
        ShowInfo(QStringLiteral("注册表打开错误"));
        return;
    }
    store->remove(name);
}

QString GetBackupFolder(const QString &name, bool ask)
{
    auto store = OpenSettingsStore();
    if (!store) {
        ShowInfoOn(nullptr, QStringLiteral("数据备份保存位置读取错误"));
        return {};
    }
    QString value = store->value(name).toString();
    // Closed before any dialog opens; chooseAndStoreFolder writes through a store of its own.
    store.reset();
    // With ask, a stored folder the user declines leads to the chooser starting at that folder,
    // and no stored folder leads straight to the chooser. Without ask, the stored folder is
    // returned as is, or the chooser opens after a notice. Cancelling returns empty.
    if (ask) {
        // Another folder than the stored one: the chooser starts at the stored one.
        if (!value.isEmpty() && !AskYesNo(QStringLiteral("是否备份文件保存到:\r") + value))
            value = chooseAndStoreFolder(name, value);
        else if (value.isEmpty())
            value = chooseAndStoreFolder(name, QString());
    } else if (value.isEmpty()) {
        ShowInfoOn(nullptr, QStringLiteral("必须选择数据备份保存位置"));
        value = chooseAndStoreFolder(name, QString());
    }
    return value;
}

QString CheckBackupFolder(const QString &name, const QString &path, bool canChoose)
{
    // The store is opened here only as a check and is released at once.
    if (!OpenSettingsStore()) {
        ShowInfoOn(nullptr, QStringLiteral("数据备份保存位置读取错误"));
        return {};
    }
    // path names a file, and its folder must exist. Example: "/bk/data.zip" with /bk present gives
    // "/bk/".
    const QString folder = withoutLastComponent(path);
    if (!folder.isEmpty() && QFileInfo(folder).isDir())
        return withSeparator(folder);
    const QString head = QStringLiteral("指定保存数据备份文件的路径是:") + folder + QStringLiteral("\n\r");
    if (!canChoose) {
        ShowInfo(head + QStringLiteral("此路径不存在,不能保存数据备份文件"));
        return {};
    }
    QString chosen;
    if (AskYesNo(head + QStringLiteral("此路径不存在,是否选择新的保存数据备份文件的路径")))
        chosen = Ui().chooseFolder(QStringLiteral("选择要保存的目录"), QString());
    if (chosen.isEmpty()) {
        ShowInfo(QStringLiteral("没有指定新的保存数据备份文件的路径\n\r不能备份数据"));
        return {};
    }
    // The choice is stored before it is checked, so a chosen path that is not a folder is still
    // stored.
    WriteSetting(name, chosen);
    if (QFileInfo(chosen).isDir())
        return withSeparator(chosen);
    ShowInfo(QStringLiteral("选择的保存数据备份文件的路径是:") + chosen + QStringLiteral("\n\r")
             + QStringLiteral("此路径不存在,不能保存数据备份文件"));
    return {};
}

// ---- SYS_ID_TABLE settings ----

QString ReadIdSetting(const QString &name)
{
    // Empty when no row has this name.
    return GetSQLString(kDatabaseName, QStringLiteral("SELECT AUTO_ID FROM SYS_ID_TABLE WHERE NAME_ID = ")
                                           + Engine::QuotedStr(name));
}

// Exact comparison, without trimming.
bool IsSettingYes(const QString &name) { return ReadIdSetting(name) == QStringLiteral("是"); }

void SaveSetting(const QString &name, const QString &value)
{
    const QString key = Engine::QuotedStr(name);
    const QString text = Engine::QuotedStr(value);
    // Counts rows first to choose between UPDATE and INSERT. A failed write shows a message, but
    // the count query itself throws on an SQL error.
    const double count =
        GetSQLNumber(kDatabaseName, QStringLiteral("SELECT COUNT(NAME_ID) FROM SYS_ID_TABLE WHERE NAME_ID = ") + key);
    const QString sql = count >= 1
                            ? QStringLiteral("UPDATE SYS_ID_TABLE SET AUTO_ID = %1  WHERE NAME_ID = %2").arg(text, key)
                            : QStringLiteral("INSERT INTO SYS_ID_TABLE(NAME_ID,AUTO_ID) VALUES(%1,%2)").arg(key, text);
    if (!ExecSQL(kDatabaseName, sql))
        ShowInfo(QStringLiteral("参数保存过程发生错误"));
}

void LoadTypeDigits()
{
    const QString text = ReadIdSetting(SettingName::NumberScope);
    // An empty or unparsable setting gives 0; other values are rounded to a whole number.
    TypeDigits = text.isEmpty() ? 0 : int(std::lround(MoneyToNumber(text)));
}

// ---- Rights catalogue names ----

namespace {
// Both ids go through MoneyToNumber and back, so they enter the SQL as numbers and non-numeric
// text becomes 0.
QString programCondition(const QString &composeId, const QString &programId)
{
    return QStringLiteral(" WHERE COMPOSE_ID = %1 AND PROGRAM_ID = %2")
        .arg(QString::number(MoneyToNumber(composeId)), QString::number(MoneyToNumber(programId)));
}
} // namespace

QString GetProgramName(const QString &composeId, const QString &programId, const QString &suffix)
{
    QString name = GetSQLString(kDatabaseName, QStringLiteral("SELECT PROGRAM_NAME FROM SYS_PROGRAM_TABLE")
                                                   + programCondition(composeId, programId));
    // The name is cut at the first occurrence of suffix; with no suffix, or none found, the whole
    // name is returned.
    const qsizetype cut = suffix.isEmpty() ? -1 : name.indexOf(suffix);
    return cut >= 0 ? name.left(cut) : name;
}

bool RenameProgram(const QString &newName, const QString &composeId, const QString &programId,
                   const QString &suffix)
{
    const QString where = programCondition(composeId, programId);
    // Without a matching row nothing is executed and the result is false.
    if (GetSQLNumber(kDatabaseName, QStringLiteral("SELECT COUNT(PROGRAM_ID) FROM SYS_PROGRAM_TABLE") + where) < 1)
        return false;
    return ExecSQL(kDatabaseName, QStringLiteral("UPDATE SYS_PROGRAM_TABLE SET PROGRAM_NAME = ")
                                      + Engine::QuotedStr(newName + suffix) + where);
}

// ---- Archive categories ----

QString TypeCodeCondition(const QString &code, int level, const QString &alias)
{
    const QString column = alias.isEmpty() ? QStringLiteral("ARCHIVE_TYPE_ID") : alias + QStringLiteral(".ARCHIVE_TYPE_ID");
    // Codes have three characters per level: level 0 gives 3 and level 1 gives 6. A code of
    // exactly that length becomes a prefix range on the column; any other code is compared with
    // the column's first 3·level+3 characters.
    const int length = std::max(3 * level + 3, 0);
    // A code of its level's length is a prefix, which an index answers as a range. Other codes
    // (the virtual root) keep the comparison of the code's first characters, which they never meet.
    if (code.size() == length)
        return u' ' + Engine::PrefixRange(column, code);
    return QStringLiteral(" SUBSTRING(") + column + QStringLiteral("  FROM 1  FOR  ") + QString::number(3 * level + 3)
           + QStringLiteral(") = ") + Engine::QuotedStr(code);
}

QString TypeCodeConditionOf(const QString &code, const QString &alias)
{
    // The level comes from the code's length. Example: 6 characters give round(2 − 1) = 1, and 4
    // characters give round(0.33) = 0.
    return TypeCodeCondition(code, int(std::lround(code.size() / 3.0 - 1)), alias);
}

QString TypeCodeRoot(const QString &code) { return code.left(3); }

QString ArchiveTypePath(const QString &typeId)
{
    QStringList names;
    QString id = typeId;
    // A broken chain must not loop forever: a tree has at most four levels.
    for (int guard = 0; guard < 16; ++guard) {
        const QVariant row = GetSQLRow(kDatabaseName,
                                       QStringLiteral("SELECT ARCHIVE_TYPE_NAME, PRIOR_ID FROM KX_ARCHIVE_TYPE_TABLE "
                                                      "WHERE ARCHIVE_TYPE_ID = ")
                                           + Engine::QuotedStr(id));
        // A missing row on the first lookup gives an empty path; later it ends the chain with the
        // names collected so far.
        if (!row.isValid())
            return guard == 0 ? QString() : names.join(u' ');
        const QVariantList values = row.toList();
        // prepend puts the root first, so the names read from the top of the tree down.
        names.prepend(values.value(0).toString());
        id = values.value(1).toString();
        // The walk stops once the parent is this fixed id, and that id is not looked up itself.
        if (id == QStringLiteral("G001"))
            break;
    }
    return names.join(u' ');
}

// ---- Small helpers ----

double MoneyToNumber(const QString &text)
{
    // Example: " 1,234.50 " gives 1234.5. Text that does not parse, or parses to a value that is
    // not finite, gives 0.
    QString t = text.trimmed();
    t.remove(u',');
    bool ok = false;
    const double value = t.toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0.0;
}

QString DigitsOnlyCondition(const QString &expression)
{
    // Nests ten REPLACE calls, one per digit. The result is empty only when the expression holds
    // nothing but digits or is empty; a NULL expression stays NULL, so the comparison is not true.
    QString rest = expression;
    for (char digit = '0'; digit <= '9'; ++digit)
        rest = QStringLiteral("REPLACE(") + rest + QStringLiteral(",'") + QChar::fromLatin1(digit) + QStringLiteral("','')");
    return rest + QStringLiteral(" = ''");
}

QString BlankUnstorable(const QString &text)
{
    QString out = text;
    // Valid surrogate pairs are kept. NUL, U+FFFE, U+FFFF and lone surrogates become spaces, so
    // the length and positions of the text stay the same.
    for (qsizetype i = 0; i < out.size(); ++i) {
        const char16_t c = out.at(i).unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < out.size() && QChar::isLowSurrogate(out.at(i + 1).unicode())) {
            ++i;
            continue;
        }
        if (c == 0 || c == 0xFFFE || c == 0xFFFF || QChar::isSurrogate(c))
            out[i] = u' ';
    }
    return out;
}

bool IsStorableText(const QString &text) { return BlankUnstorable(text) == text; }

QString UnstorableMessage(const QString &label)
{
    return label + QStringLiteral("里有不能保存的特殊字符,请删除后再保存");
}

// Prefixes nine zeros and keeps the last n characters. Example: ("42", 5) gives "00042", and
// longer text is cut from the left: ("123456", 4) gives "3456".
QString ZeroPad(const QString &text, int n) { return (QStringLiteral("000000000") + text).right(n); }

QString GetToken(const QString &text, const QString &separator, int index)
{
    // Text without the separator, and index 0, give an empty string. Example: ("a|b|c", "|", 1)
    // gives "b", and -1 gives "c".
    const QStringList parts = text.split(separator);
    if (parts.size() < 2)
        return {};
    if (index == -1)
        return parts.last();
    return index >= 1 && index < parts.size() ? parts.at(index) : QString();
}

int GbkBytes(const QString &text)
{
    // The byte length of the text once encoded as GBK.
    QStringEncoder gbk("GBK");
    return int(QByteArray(gbk(text)).size());
}

QString FormatRounded(int decimals, const QString &rule, double value, bool *ok)
{
    if (ok)
        *ok = true;
    // Decimals outside 1–9 become 0. An unknown rule falls back to plain printf rounding.
    if (decimals < 1 || decimals > 9)
        decimals = 0;
    static const QHash<QString, int> steps{{QStringLiteral("五舍六入"), -1},
                                           {QStringLiteral("三舍四入"), 1},
                                           {QStringLiteral("二舍三入"), 2},
                                           {QStringLiteral("一舍二入"), 3}};
    QString text;
    if (!steps.contains(rule)) {
        text = QString::asprintf("%20.*f", decimals, value);
    } else {
        // Work on whole units of the extra decimal so that binary fractions cannot tip a half.
        const double finer = MoneyToNumber(QString::asprintf("%20.*f", decimals + 1, value));
        const double scaled = finer * std::pow(10.0, decimals + 1);
        // Values too large to count exactly in integer units return empty text and set ok to
        // false; the negated comparison also catches NaN.
        if (!(std::abs(scaled) < kLargestExactInteger)) {
            if (ok)
                *ok = false;
            return {};
        }
        long long units = std::llround(scaled) + steps.value(rule);
        const long long sign = units < 0 ? -1 : 1;
        const long long rounded = sign * ((std::llabs(units) + 5) / 10);
        text = QString::asprintf("%20.*f", decimals, double(rounded) / std::pow(10.0, decimals));
    }
    // The width of 20 pads with spaces, and that padding is trimmed here.
    text = text.trimmed();
    return text.isEmpty() ? QStringLiteral("0") : text;
}

bool DirectoryExists(const QString &path) { return !path.isEmpty() && QFileInfo(path).isDir(); }

QString GetTempDir() { return QDir::tempPath(); }

bool IsInsideFolder(const QString &path, const QString &folder)
{
    // Existing paths are resolved to canonical form with symlinks followed; a path that does not
    // exist yet falls back to its cleaned absolute path.
    const auto clean = [](const QString &p) {
        const QFileInfo info(p);
        const QString canonical = info.canonicalFilePath();
        return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
    };
    const QString p = clean(path);
    const QString f = clean(folder);
    // The added '/' keeps sibling names apart: "/a/bc" is not inside "/a/b".
    return p == f || p.startsWith(f.endsWith(u'/') ? f : f + u'/');
}

namespace {

const QString kTempPrefix = QStringLiteral("kxarchive-");
QString g_privateTempFolder;

// A non-empty TempPath replaces the system temp folder.
QDir tempBase() { return QDir(TempPath.isEmpty() ? QDir::tempPath() : TempPath); }

// Signal 0 only tests whether the process exists; EPERM means it exists but belongs to another
// user.
bool processRuns(qint64 pid) { return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM); }

} // namespace

void RemoveLeftTempFolders()
{
    // kxarchive-<process>-XXXXXX; earlier versions made kxarchive-XXXXXX and, for exported
    // workbooks, KXExcel-XXXXXX.
    static const QRegularExpression own(QStringLiteral("^kxarchive-(?:(\\d+)-)?[A-Za-z0-9]{6}$"));
    static const QRegularExpression workbooks(QStringLiteral("^KXExcel-[A-Za-z0-9]{6}$"));
    const QFileInfoList folders = tempBase().entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QFileInfo &info : folders) {
        // Skips symlinks, this process's own folder and folders it cannot write.
        if (info.isSymLink() || info.absoluteFilePath() == g_privateTempFolder || !info.isWritable())
            continue;
        const QRegularExpressionMatch match = own.match(info.fileName());
        if (!match.hasMatch() && !workbooks.match(info.fileName()).hasMatch())
            continue;
        // A folder named with another live process's id is kept. A folder with no id, with this
        // process's id, or with the id of a process that has ended is removed.
        const qint64 pid = match.captured(1).toLongLong();
        if (pid != 0 && pid != QCoreApplication::applicationPid() && processRuns(pid))
            continue;
        QDir(info.absoluteFilePath()).removeRecursively();
    }
}

QString PrivateTempFolder()
{
    // The folder is reused while it still exists; if it has been deleted, a new one is made.
    if (!g_privateTempFolder.isEmpty() && QFileInfo(g_privateTempFolder).isDir())
        return g_privateTempFolder;
    // Made with the owner's rights only.
    QTemporaryDir made(tempBase().filePath(kTempPrefix + QString::number(QCoreApplication::applicationPid())
                                           + QStringLiteral("-XXXXXX")));
    if (!made.isValid())
        return {};
    // With auto-removal off, the folder outlives the QTemporaryDir. RemovePrivateTempFolder, or
    // RemoveLeftTempFolders in a later run, deletes it.
    made.setAutoRemove(false);
    g_privateTempFolder = made.path();
    return g_privateTempFolder;
}

void RemovePrivateTempFolder()
{
    if (!g_privateTempFolder.isEmpty())
        QDir(g_privateTempFolder).removeRecursively();
    // The path is cleared even when removal fails, so the next PrivateTempFolder makes a new
    // folder.
    g_privateTempFolder.clear();
}

TDesktopOpen OpenWithDesktop(const QString &path)
{
    // The user is asked only when the desktop cannot open the file. The caller acts on SaveCopy.
    if (Ui().openWithDesktop(path))
        return TDesktopOpen::Opened;
    const QString suffix = QFileInfo(path).suffix();
    const QString kind = suffix.isEmpty() ? QStringLiteral("此类文件") : QStringLiteral("此类文件(.") + suffix + u')';
    return AskYesNo(QStringLiteral("本机没有可以打开") + kind + QStringLiteral("的程序。\r\n是否将文件另存到您选择的位置"))
               ? TDesktopOpen::SaveCopy
               : TDesktopOpen::Declined;
}

bool SaveCopyAs(const QString &source, const QString &name, const QString &filter)
{
    const QString target = Ui().chooseSaveFile(QStringLiteral("另存为"), name, filter);
    // Cancelling the dialog returns false without a message.
    if (target.isEmpty())
        return false;
    if (!CopyFileWhole(source, target)) {
        ShowInfo(QStringLiteral("文件保存过程发生错误：") + QDir::toNativeSeparators(target));
        return false;
    }
    ShowDone(QStringLiteral("文件已保存到：") + QDir::toNativeSeparators(target));
    return true;
}

bool CopyFileWhole(const QString &source, const QString &target, TProgress &progress)
{
    // Copies in 1 MiB pieces through QSaveFile, so the target is replaced only on commit. A failed
    // read or short write cancels and leaves any existing target as it was.
    constexpr qint64 kPiece = 1 << 20;
    QFile in(source);
    if (target.isEmpty() || !in.open(QIODevice::ReadOnly))
        return false;
    QSaveFile out(target);
    if (!out.open(kSaveFileMode))
        return false;
    // Progress runs from 0 up to the source's size in bytes.
    progress.SetMaximum(in.size());
    QByteArray buffer(kPiece, Qt::Uninitialized);
    qint64 done = 0;
    for (;;) {
        const qint64 n = in.read(buffer.data(), kPiece);
        if (n < 0 || (n > 0 && out.write(buffer.constData(), n) != n)) {
            out.cancelWriting();
            return false;
        }
        if (n == 0)
            break;
        done += n;
        progress.SetPosition(done);
    }
    return out.commit();
}

bool SaveFileWhole(const QString &path, const QByteArray &bytes)
{
    QSaveFile out(path);
    // A short write returns false before commit, so the file on disk is not replaced.
    if (!out.open(kSaveFileMode) || out.write(bytes) != bytes.size())
        return false;
    return out.commit();
}

bool CopyFiles(const QString &source, const QString &target)
{
    const QFileInfo info(source);
    if (info.isFile()) {
        // The target's folder is created and an existing target removed first, since QFile::copy
        // does not overwrite.
        QDir().mkpath(QFileInfo(target).absolutePath());
        QFile::remove(target);
        return QFile::copy(source, target);
    }
    // A copy inside its own source would copy itself again until the disk is full.
    if (!info.isDir() || IsInsideFolder(target, source))
        return false;
    QDir sourceDir(source);
    if (!QDir().mkpath(target))
        return false;
    // Only files are walked, recursively, each copied to the same relative path through the file
    // branch above. Empty subfolders are not recreated, and the first failure stops the copy,
    // keeping what was already copied.
    QDirIterator it(source, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        if (!CopyFiles(file, QDir(target).filePath(sourceDir.relativeFilePath(file))))
            return false;
    }
    return true;
}

// WorkDate holds today's date as yyyy-MM-dd text.
void RefreshWorkDate() { WorkDate = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")); }

// Two-digit month and day, with the year, month and day characters after each part.
QString ChineseDate(const QDate &date) { return date.toString(QStringLiteral("yyyy年MM月dd日")); }
