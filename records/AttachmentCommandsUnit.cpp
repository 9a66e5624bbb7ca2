/*
 * Window-side commands on a row's attachment. Each starts from the current row of a query: Export
 * saves the stored content to a chosen path, Browse opens it in the picture viewer or with the
 * desktop's program, and Choose offers both. The TResults from Attachment are turned into messages
 * by Show. Copies run inside a progress scope captioned "正在复制.....".
 */
#include "records/AttachmentCommandsUnit.h"

#include "controls/ModalUnit.h"
#include "controls/ProgressScopeUnit.h"
#include "controls/SelectItemFormUnit.h"
#include "data/KXFun.h"
#include "data/KXQueryUnit.h"
#include "data/UiSeam.h"
#include "records/FixityLogic.h"
#include "records/ShowPictureFormUnit.h"

namespace AttachmentCommands {

namespace {

const QString kCopying = QStringLiteral("正在复制.....");

// The current row's key and title; false when there is nothing to act on.
bool CurrentRow(const TAttachmentKind &kind, TKXQuery *rows, QString *key, QString *title)
{
    // No query, a closed one, or one without rows all return false silently.
    if (!rows || !rows->IsActive() || rows->IsEmpty())
        return false;
    *key = rows->FieldText(kind.KeyColumn());
    *title = rows->FieldText(kind.TitleColumn()).trimmed();
    // A blank title counts as a row without content; only pictures say so.
    if (!title->isEmpty())
        return true;
    if (kind.IsPicture())
        ShowInfo(QStringLiteral("没有保存的图片"));
    return false;
}

} // namespace

void Show(const Attachment::TResult &result)
{
    if (result.Message.isEmpty())
        return;
    if (result.Error)
        ShowError(result.Message);
    else if (result.Ok)
        ShowDone(result.Message);
    else
        ShowInfo(result.Message);
}

void Choose(QWidget *owner, const TAttachmentKind &kind, TKXQuery *rows, bool fromEditor)
{
    QString key, title;
    if (!CurrentRow(kind, rows, &key, &title))
        return;
    TSelectItemQueryForm choice(owner);
    choice.setWindowTitle(QStringLiteral("操作选择窗口"));
    if (kind.IsPicture())
        choice.SetItems({QStringLiteral("浏览图片"), QStringLiteral("导出图片")});
    else
        choice.SetItems({QStringLiteral("导出电子文档"), QStringLiteral("浏览电子文档")});
    ExecModal(&choice);
    // The items are listed in a different order for each kind: pictures offer browsing as choice
    // 1, files as choice 2. Any other non-zero choice exports, and 0 does nothing.
    const int browse = kind.IsPicture() ? 1 : 2;
    if (choice.Choice() == browse)
        Browse(owner, kind, rows);
    else if (choice.Choice() != 0)
        Export(kind, rows, fromEditor);
}

void Export(const TAttachmentKind &kind, TKXQuery *rows, bool fromEditor)
{
    QString key, title;
    if (CurrentRow(kind, rows, &key, &title))
        ExportStored(kind, key, title, fromEditor);
}

void ExportStored(const TAttachmentKind &kind, const QString &key, const QString &title, bool fromEditor)
{
    const QString target = Ui().chooseSaveFile(QString(), title, QString());
    // An empty path means the save dialog was cancelled.
    if (target.isEmpty())
        return;
    // The wording differs for pictures, for files exported from the editor, and for files exported
    // from a list.
    const QString copyError = kind.IsPicture() ? QStringLiteral("图片文件复制错误")
                              : fromEditor      ? QStringLiteral("电子文档导出错误")
                                                : QStringLiteral("电子文档复制错误");
    TProgressScope progress(kCopying);
    Show(Attachment::Export(kind, key, title, target, progress, copyError));
}

void Browse(QWidget *owner, const TAttachmentKind &kind, TKXQuery *rows)
{
    QString key, title;
    if (CurrentRow(kind, rows, &key, &title))
        BrowseStored(owner, kind, key, title);
}

void BrowseStored(QWidget *owner, const TAttachmentKind &kind, const QString &key, const QString &title)
{
    // A non-empty fixity warning is asked as a yes/no question, and declining stops before
    // anything is read.
    if (const QString warning = Fixity::OpenWarning(key, title); !warning.isEmpty() && !AskYesNo(warning))
        return;
    QString path;
    // Pictures are shown straight from the stored file. Files are first copied into a temporary
    // folder.
    if (kind.IsPicture()) {
        const Attachment::TResult found = Attachment::StoredFile(kind, key, title, &path);
        if (!found.Ok) {
            Show(found);
            return;
        }
        TShowPictureForm viewer(owner);
        if (viewer.LoadPicture(path, title))
            ExecModal(&viewer);
        return;
    }
    // The inner block ends the progress scope once the copy is done, before any message is shown
    // or the desktop program is started.
    Attachment::TResult copied;
    {
        TProgressScope progress(kCopying);
        copied = Attachment::BrowseCopy(kind, key, title, &path, progress);
    }
    if (!copied.Ok)
        Show(copied);
    else if (OpenWithDesktop(path) == TDesktopOpen::SaveCopy)
        ExportStored(kind, key, title, false);
}

} // namespace AttachmentCommands
