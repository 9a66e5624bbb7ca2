/*
 * Runs the file integrity check with a progress window that has a stop button, and shows a
 * failure, a done message, or the list of problems. It also hashes older files once. Remember
 * marks the hashing as finished only after a run that neither failed nor was stopped, so
 * HashOlderFiles stops at that setting.
 */
#include "maintenance/FixityCommandUnit.h"

#include "controls/ErrorMsgUnit.h"
#include "controls/ModalUnit.h"
#include "controls/ProgressScopeUnit.h"
#include "data/KXFun.h"
#include "data/SettingNamesUnit.h"
#include "records/FixityLogic.h"

namespace FixityCommands {

namespace {

void Remember(const Fixity::TReport &report)
{
    // A stopped or failed run leaves the setting unset, so the next start tries again.
    if (!report.failed && !report.stopped)
        SaveSetting(SettingName::FilesHashed, QStringLiteral("是"));
}

} // namespace

void RunCheck(QWidget *owner)
{
    Fixity::TReport report;
    {
        TProgressScope progress(QStringLiteral("正在检查文件....."), true);
        report = Fixity::Check(progress);
    }
    Remember(report);
    if (report.failed) {
        ShowError(report.Summary());
        return;
    }
    if (report.problems.isEmpty()) {
        ShowDone(report.Summary());
        return;
    }
    // The summary is the last line, after each problem line.
    TErrorMsgForm list(report.Lines() << report.Summary(), QStringLiteral("文件检查信息.txt"), owner);
    ExecModal(&list);
}

void HashOlderFiles()
{
    if (IsSettingYes(SettingName::FilesHashed))
        return;
    // The window only when there are files to read.
    TProgressOnDemand progress(QStringLiteral("正在登记文件的SHA-256....."), true);
    Remember(Fixity::HashUnrecorded(progress));
}

} // namespace FixityCommands
