#pragma once
// What the attachment windows do with the content of a row: save it elsewhere, or open it with
// the desktop's program (files) or in the picture viewer (pictures), chosen in "操作选择窗口".
#include "records/AttachmentLogic.h"

class QWidget;

namespace AttachmentCommands {

// The message of a result, if any: errors with ShowError, done work with ShowDone, the rest with ShowInfo.
void Show(const Attachment::TResult &result);

// The choice for the current row of rows. Nothing on an empty list; a row without content does
// nothing (files) or says "没有保存的图片" (pictures). fromEditor: the file editor words a
// failed export "电子文档导出错误".
void Choose(QWidget *owner, const TAttachmentKind &kind, TKXQuery *rows, bool fromEditor);
void Export(const TAttachmentKind &kind, TKXQuery *rows, bool fromEditor);
// The same for a stored file named by its key and title.
void ExportStored(const TAttachmentKind &kind, const QString &key, const QString &title, bool fromEditor);
void Browse(QWidget *owner, const TAttachmentKind &kind, TKXQuery *rows);
// Opens the content of the row with key and title: a file with the desktop's program, a picture
// in the viewer.
void BrowseStored(QWidget *owner, const TAttachmentKind &kind, const QString &key, const QString &title);

} // namespace AttachmentCommands
