#pragma once
// Every setting the program keeps, by the name it is stored under: nothing else spells a setting's
// name. Each line says what the setting reads as when it was never written.
#include <QString>

namespace SettingName {

// ---- The machine-wide store (settings file under the user's configuration folder) ----
inline const QString DataAlias = QStringLiteral("KXArchiveBookLink");  // the data folder; absent: first start
inline const QString InputMethod = QStringLiteral("KXArchivesImes");   // input method name; absent: none chosen
inline const QString WindowColour = QStringLiteral("KXArchivesColor"); // 0xBBGGRR; absent: the standard colour
inline const QString BackupFolder = QStringLiteral("KXBArchivesData"); // absent: asked for at the first backup
inline const QString BackupVolume = QStringLiteral("KXBArchivesVolume"); // volume size in MB; absent or 0: one file
inline const QString WindowPicture = QStringLiteral("KXBookArchive");  // picture file; absent: none
// Where the database is: "embedded" (absent too: the file in the data folder) or "server".
inline const QString DatabaseEdition = QStringLiteral("KXDatabaseEdition");
inline const QString ServerHost = QStringLiteral("KXServerHost");         // the server's name or address
inline const QString ServerPort = QStringLiteral("KXServerPort");         // absent: 5432
inline const QString ServerDatabase = QStringLiteral("KXServerDatabase"); // the database on the server
inline const QString ServerUser = QStringLiteral("KXServerUser");         // its login; the password is never kept here
inline const QString LastFolder = QStringLiteral("KXLastFolder");     // folder last chosen; absent: home
inline const QString InitialPassword = QStringLiteral("KXInitialPassword"); // of new users; absent: "111"
inline const QString OcrSeconds = QStringLiteral("KXDocumentOcrSeconds"); // OCR time of a page; absent or 0: 60

// ---- Rows of SYS_ID_TABLE ("是"/"否" flags read as "否" when absent) ----
inline const QString AutoArchiveId = QStringLiteral("档案编号");
inline const QString AutoDetailId = QStringLiteral("档案明细编号");
inline const QString AutoLendId = QStringLiteral("档案借阅编号");
inline const QString NumberScope = QStringLiteral("分类编号"); // 0..3; absent: 0, numbers run over everything
inline const QString RemindOverdue = QStringLiteral("过期未还提醒");
inline const QString NoAutoBackup = QStringLiteral("不自动数据备份"); // absent: backups are offered
inline const QString WholePage = QStringLiteral("整页打印"); // a partial last page filled with ruled rows
// "是" once every file filed before the hashes were kept has its SHA-256; absent: not yet.
inline const QString FilesHashed = QStringLiteral("文件SHA-256已登记");

} // namespace SettingName
