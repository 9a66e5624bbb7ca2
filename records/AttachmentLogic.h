#pragma once
// Attached files and pictures of archives and items: which table holds the rows of each kind,
// the rules their queries carry, and the stored content, one file per row in the attachment
// folder named by the row's record key. A file is stored by copying it beside the old one under
// a temporary name and renaming it over, so the old content survives any failure. No widgets.
#include "data/KXQueryTypes.h"
#include "data/ProgressUnit.h"

#include <QString>

class TKXQuery;

enum class TAttachmentOwner { Archive, Item };
enum class TAttachmentType { File, Picture };

// One of the four attachment tables.
struct TAttachmentKind {
    TAttachmentOwner Owner = TAttachmentOwner::Archive;
    TAttachmentType Type = TAttachmentType::File;

    bool IsPicture() const { return Type == TAttachmentType::Picture; }
    QString Table() const;
    QString KeyColumn() const;   // FILE_RECORD_ID or PICTURE_RECORD_ID
    QString TitleColumn() const; // FILE_TITLE_NAME or PICTURE_TITLE_NAME
    QString OrderColumn() const; // FILE_ORDER or PICTURE_ORDER
    QString OwnerColumn() const; // ARCHIVE_RECORD_ID or DETAIL_RECORD_ID
    QString KeyPrefix() const;   // "A" archive files, "B" archive pictures, "C" item files, "D" item pictures
};

namespace Attachment {

// Result of a step on stored content: ok, or the message to show (Error: with ShowError).
struct TResult {
    bool Ok = true;
    QString Message;
    bool Error = false;
    static TResult Done() { return {}; }
    static TResult Info(const QString &text) { return {false, text, false}; }
    static TResult Failed(const QString &text) { return {false, text, true}; }
};

// The rows of an owner, in their order.
QString ListSql(const TAttachmentKind &kind, const QString &ownerKey);
// The list's columns with their titles, then the hidden keys.
TFieldsDataArray FieldList(const TAttachmentKind &kind);
// The list's query: table and update statements, columns, the record key check, the generated
// key, the order within the owner, the owner's key, and the stamps.
void SetUpQuery(TKXQuery &query, const TAttachmentKind &kind, const QString &ownerKey);
// Moves the order counter and the owner's key of new rows to another owner.
void SetOwner(TKXQuery &query, const TAttachmentKind &kind, const QString &ownerKey);

// The name a chosen path is kept under: its file name, whichever separator the path uses.
QString TitleOf(const QString &path);
// ".BMP", ".JPG" or ".JPEG", in any case.
bool IsPictureName(const QString &title);

// The texts of a kind: "电子文档" for files, "图片文件" for pictures, in the messages below.
QString ReplaceQuestion(const TAttachmentKind &kind, const QString &title);
QString NothingChosen(const TAttachmentKind &kind);
QString NotFound(const TAttachmentKind &kind, const QString &title);

// Stores source as the content of the row with key, in place of what it had (progress counts
// bytes), and queues it for its text to be read. Nothing changes when it fails.
TResult Store(const TAttachmentKind &kind, const QString &source, const QString &key, TProgress &progress);
// Copies the content of a row to target (which it replaces only when the copy is complete).
// The not-found message names the title.
TResult Export(const TAttachmentKind &kind, const QString &key, const QString &title, const QString &target,
               TProgress &progress, const QString &copyError);
// A copy of the content under the title's file name in the program's private temporary folder,
// for the desktop's program to open; *path receives it.
TResult BrowseCopy(const TAttachmentKind &kind, const QString &key, const QString &title, QString *path,
                   TProgress &progress);
// The stored content of a row; empty with the not-found message when it is missing.
TResult StoredFile(const TAttachmentKind &kind, const QString &key, const QString &title, QString *path);

} // namespace Attachment
