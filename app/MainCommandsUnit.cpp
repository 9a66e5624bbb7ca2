/*
 * Describes the data windows that the main menu opens, and runs the one sequence that opens any of
 * them. Each TMainCommand carries a caption, a registration name, a rights key, a gate and a
 * factory, and ArchiveCommands and SystemCommands build the lists. OpenDataWindow checks the
 * maintenance state, an already open window and the gate before it creates, shows and registers
 * the window with TKXMain. The main form keeps the commands in the order given, so positions in
 * the archive list matter.
 */
#include "app/MainCommandsUnit.h"

#include "app/CompanyFormUnit.h"
#include "app/MainFormUnit.h"
#include "catalogue/ArchiveTypeFormUnit.h"
#include "doctext/DocumentIndexFormUnit.h"
#include "printing/ListPrintUnit.h"
#include "records/ArchiveFormUnit.h"
#include "records/IntoArchiveFormUnit.h"
#include "records/QueryArchiveDetailFormUnit.h"
#include "records/FullTextHitUnit.h"
#include "records/QueryArchiveLendFormUnit.h"
#include "search/FullTextFormUnit.h"
#include "users/OperationLogFormUnit.h"
#include "users/OperationLogLogic.h"
#include "users/PasswordChangeUnit.h"
#include "users/UserFormUnit.h"

#include "data/EngineUnit.h"
#include "data/FullTextIndexUnit.h"
#include "data/KXFun.h"
#include "data/SessionUnit.h"
#include "framework/KXChildUnit.h"
#include "framework/KXMainUnit.h"
#include "maintenance/MaintenanceJobLogic.h"

#include <QAction>
#include <QWidget>

QString NoRightMessage(const QString &programName)
{
    return QStringLiteral("您没有在程序\"") + programName + QStringLiteral("\"中的权限");
}

// A refusal shows a message and returns null. An already open window, or a command without a
// factory, returns null with no message.
QWidget *OpenDataWindow(TKXMain &manager, const TMainCommand &command, QAction *menuItem)
{
    if (manager.BackupOpen) {
        ShowInfoOn(nullptr, QStringLiteral("当数据备份与恢复窗口打开时,不能打开其它的窗口"));
        return nullptr;
    }
    // The progress window of a backup or restore lets the menu work on meanwhile.
    if (const QString running = TMaintenanceJob::RunningHere(); !running.isEmpty()) {
        ShowInfoOn(nullptr, TMaintenanceJob::RefusalFor(running));
        return nullptr;
    }
    // There is one window per formName, so a second request creates nothing new.
    if (manager.IsOpen(command.formName))
        return nullptr;
    switch (command.gate) {
    case TMainCommand::Gate::BrowseRight:
        if (!manager.HasBrowseRight(command.group, command.program, UserID)) {
            ShowInfoOn(nullptr, NoRightMessage(command.program));
            return nullptr;
        }
        break;
    // An administrator passes without the rights lookup, and anyone else needs the browse right of
    // (group, program).
    case TMainCommand::Gate::SystemUserOrRight:
        if (!IsSystemUser && !manager.HasBrowseRight(command.group, command.program, UserID)) {
            ShowInfoOn(nullptr, NoRightMessage(command.program));
            return nullptr;
        }
        break;
    // The message comes from the command itself, since these commands carry no rights key.
    case TMainCommand::Gate::SystemUser:
        if (!IsSystemUser) {
            ShowInfoOn(nullptr, command.refusal);
            return nullptr;
        }
        break;
    case TMainCommand::Gate::None:
        break;
    }
    if (!command.create)
        return nullptr;
    QWidget *window = command.create(manager.mainWindow());
    if (!window)
        return nullptr;
    // Closing the window deletes it, so the returned pointer is valid only until the window
    // closes.
    window->setAttribute(Qt::WA_DeleteOnClose);
    // A window built on a direct TKXChild is shown through that child with NotTopShow set, and any
    // other window is shown plainly.
    TKXChild *child = window->findChild<TKXChild *>(QString(), Qt::FindDirectChildrenOnly);
    if (child) {
        child->NotTopShow = true;
        child->ShowChild(90);
    } else {
        window->show();
    }
    // The callback given to RegisterChild triggers the menu item, and with a null menuItem it does
    // nothing.
    manager.RegisterChild(command.formName, window, [menuItem] {
        if (menuItem)
            menuItem->trigger();
    }, command.caption);
    return window;
}

QList<TMainCommand> ArchiveCommands()
{
    const QString group = QStringLiteral("档案管理");
    // Program is set to the caption, so each archive command's rights key is (档案管理, its caption).
    auto command = [&group](const QString &caption, const char *formName) {
        TMainCommand c;
        c.caption = caption;
        c.formName = QLatin1StringView(formName);
        c.group = group;
        c.program = caption;
        return c;
    };
    // Factories are attached by position below, and the main form reaches the register, the detail
    // query and the lending query as entries 1, 2 and 3, so this order is fixed.
    QList<TMainCommand> list{
        command(QStringLiteral("档案类别资料录入编辑"), "ArchiveTypeForm"),
        command(QStringLiteral("档案资料录入编辑管理"), "ArchiveForm"),
        command(DetailName + QStringLiteral("查询管理"), "QueryArchiveDetailForm"),
        command(QStringLiteral("档案借阅记录查询管理"), "QueryArchiveLendForm"),
        command(QStringLiteral("EXCEL资料导入管理"), "IntoArchiveForm"),
        command(QStringLiteral("单位名称录入编辑"), "CompanyForm"),
    };
    // The category window only requests a list print, and the print runs here with the form as its
    // owner.
    list[0].create = [](QWidget *owner) -> QWidget * {
        auto *form = new TArchiveTypeForm(owner);
        QObject::connect(form, &TArchiveTypeForm::ListPrintRequested, form,
                         [form](const QString &code, bool numberColumn) { ListPrint::CategoryList(form, code, numberColumn); });
        return form;
    };
    list[1].create = [](QWidget *owner) -> QWidget * {
        auto *form = new TArchiveForm(owner);
        // Full-text and log requests are forwarded to the main window. With any other owner, both
        // hooks stay empty.
        if (auto *main = qobject_cast<TMainForm *>(owner)) {
            form->FullTextRequested = [main](const QString &words) { main->OpenFullText(words); };
            form->LogRequested = [main](const QString &key) { main->OpenArchiveLog(key); };
        }
        return form;
    };
    list[2].create = [](QWidget *owner) -> QWidget * { return new TQueryArchiveDetailForm(owner); };
    list[3].create = [](QWidget *owner) -> QWidget * { return new TQueryArchiveLendForm(owner); };
    list[4].create = [](QWidget *owner) -> QWidget * { return new TIntoArchiveForm(owner); };
    list[5].create = [](QWidget *owner) -> QWidget * {
        auto *form = new TCompanyForm(owner);
        // Renaming the company renews the main window's title.
        if (auto *main = qobject_cast<TMainForm *>(owner))
            QObject::connect(form, &TCompanyForm::CompanyNameChanged, main, &TMainForm::RenewCaption);
        return form;
    };
    // This command is appended last, at position 6, after the six fixed entries.
    TMainCommand fullText = command(kFullTextCommand, "FullTextForm");
    // Its hits are the register's archives and items: the register's right admits to it.
    fullText.program = QStringLiteral("档案资料录入编辑管理");
    // Without a full-text index on the open database, the factory shows a message and returns
    // null, so OpenDataWindow neither shows nor registers anything.
    fullText.create = [](QWidget *owner) -> QWidget * {
        if (!FullTextIndex::Available(Engine::Database())) {
            ShowInfoOn(nullptr, QStringLiteral("服务器数据库版暂不提供全文检索,请用各窗口的查找功能查找资料"));
            return nullptr;
        }
        auto *form = new TFullTextForm(owner);
        // A chosen hit is opened with the search window as its owner.
        form->OpenHit = [form](const FullTextSearch::THit &hit) { OpenFullTextHit(form, hit); };
        return form;
    };
    list << fullText;
    return list;
}

QList<TMainCommand> SystemCommands()
{
    // Only the password change has Gate::None, so any logged-on user reaches it, while user
    // management and the document index need an administrator.
    TMainCommand users;
    users.caption = QStringLiteral("用户管理");
    users.formName = QStringLiteral("UserForm");
    users.gate = TMainCommand::Gate::SystemUser;
    // The message names the program 人员管理, not the menu caption.
    users.refusal = NoRightMessage(QStringLiteral("人员管理"));
    users.create = [](QWidget *owner) -> QWidget * { return new TUserForm(owner); };
    TMainCommand password;
    password.caption = QStringLiteral("用户口令修改");
    password.formName = QStringLiteral("PasswordChangeForm");
    password.gate = TMainCommand::Gate::None;
    password.create = [](QWidget *owner) -> QWidget * { return new TPasswordChangeForm(owner); };
    TMainCommand documents;
    documents.caption = QStringLiteral("电子文档索引");
    documents.formName = QStringLiteral("DocumentIndexForm");
    documents.gate = TMainCommand::Gate::SystemUser;
    documents.refusal = NoRightMessage(documents.caption);
    documents.create = [](QWidget *owner) -> QWidget * { return new TDocumentIndexForm(owner); };
    TMainCommand log;
    log.caption = QStringLiteral("操作日志查询");
    log.formName = QStringLiteral("OperationLogForm");
    log.group = OperationLogQuery::kGroup;
    log.program = OperationLogQuery::kProgram;
    // Administrators pass, and so do holders of the operation-log query's right;
    // TMainForm::OpenArchiveLog applies the same test by hand.
    log.gate = TMainCommand::Gate::SystemUserOrRight;
    log.create = [](QWidget *owner) -> QWidget * { return new TOperationLogForm(owner); };
    return {users, password, documents, log};
}
