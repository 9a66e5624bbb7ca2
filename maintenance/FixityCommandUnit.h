#pragma once
// "文件完整性检查" of the maintenance menu, and the hashing of the files filed before the hashes
// were kept, once, when the main window is first shown: the progress window, the list of missing
// and changed files in the message window.
class QWidget;

namespace FixityCommands {

void RunCheck(QWidget *owner);
// Does nothing once every older file has its hash.
void HashOlderFiles();

} // namespace FixityCommands
