/*
 * Saves a new title for the archive items into the rights catalogue and turns each save result
 * into the message shown to the user. A successful save also updates DetailName and emits
 * titleChanged through the one shared notifier. Listeners therefore hear of a change only after
 * the catalogue was written.
 */
#include "fields/DetailTitleLogic.h"

#include "data/EngineUnit.h"
#include "data/KXFun.h"
#include "data/SessionUnit.h"

namespace DetailTitle {

namespace {
const QString kCompose = QStringLiteral("1");
const QString kProgram = QStringLiteral("3");
} // namespace

SaveResult Save(const QString &title)
{
    const QString text = title.trimmed();
    if (text.isEmpty())
        return SaveResult::Empty;
    // Loading cuts at the first suffix, so a title holding it would read back shortened.
    if (text.contains(kSuffix))
        return SaveResult::HasSuffix;
    bool renamed = false;
    try {
        // The IDs in this query match kCompose and kProgram. Without that row there is nothing to
        // rename, and Message gives that case no text.
        if (GetSQLNumber(kDatabaseName, QStringLiteral("SELECT COUNT(PROGRAM_ID) FROM SYS_PROGRAM_TABLE WHERE "
                                                       "COMPOSE_ID = 1 And PROGRAM_ID = 3"))
            < 1)
            return SaveResult::NoProgramRow;
        renamed = RenameProgram(text, kCompose, kProgram, kSuffix);
    } catch (const EDBEngineError &) {
        renamed = false;
    }
    if (!renamed)
        return SaveResult::Failed;
    DetailName = text;
    emit TDetailTitleNotifier::Instance().titleChanged(text);
    return SaveResult::Saved;
}

QString Message(SaveResult result)
{
    switch (result) {
    case SaveResult::Empty:
        return QStringLiteral("必须输入标题");
    case SaveResult::HasSuffix:
        return QStringLiteral("标题中不能含有“") + kSuffix + QStringLiteral("”");
    case SaveResult::Failed:
        return QStringLiteral("标题保存过程发生错误");
    case SaveResult::Saved:
    case SaveResult::NoProgramRow:
        break;
    }
    return {};
}

} // namespace DetailTitle

TDetailTitleNotifier &TDetailTitleNotifier::Instance()
{
    // Built on first use and shared by every caller, so every connection to it sees each
    // titleChanged.
    static TDetailTitleNotifier notifier;
    return notifier;
}
