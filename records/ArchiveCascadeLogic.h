#pragma once
// Deleting archives with everything that hangs on them (attachments of the archive and of its
// items, the items, the lending records), items with their attachments, single attachments, and
// moving archives to another category. Each run is one transaction: a failure leaves every table
// as it was. Attachment files are removed from AppPath/DataFile only after the deletion has been
// committed, and only plain names inside that folder (AttachmentFilesUnit). No widgets.
#include "data/ProgressUnit.h"

#include <QString>
#include <QStringList>

class TKXQuery;
struct TAttachmentKind;

namespace ArchiveCascade {

// Keys of the archives a list statement shows ("SELECT … FROM KX_ARCHIVE_MASTER_TABLE WHERE …"),
// in its order. Engine errors pass to the caller as EDBEngineError.
QStringList ListKeys(const QString &whereCondition);

// The current archive of query, after "请确认是否删除": its dependants and the row itself in one
// transaction, the row leaving the query's list. False when refused or failed (message shown).
bool DeleteCurrent(TKXQuery &query);

// Archives by key with all their dependants, in one transaction; progress counts archives. False
// with the message shown when a step failed; then nothing is deleted.
bool DeleteArchives(const QStringList &keys, TProgress &progress = NoProgress());

// The current item of query (key DETAIL_RECORD_ID), after "请确认是否删除", with its files and
// pictures; as DeleteCurrent.
bool DeleteCurrentItem(TKXQuery &query);
// Items by key with their files and pictures, all or nothing; progress counts items. False with
// "数据删除过程发生错误" shown when a step failed.
bool DeleteItems(const QStringList &keys, TProgress &progress = NoProgress());
// The current attachment row of query, after "请确认是否删除"; its stored file goes after the commit.
bool DeleteCurrentAttachment(TKXQuery &query, const TAttachmentKind &kind);

// Files every archive by key under the category, in one transaction ("数据保存过程发生错误" when
// it fails, nothing moved).
bool MoveArchives(const QStringList &keys, const QString &typeCode, TProgress &progress = NoProgress());

// The current archive of query filed under another category, without edit stamps or checks.
bool MoveCurrent(TKXQuery &query, const QString &typeCode, const QString &typeName);

} // namespace ArchiveCascade
