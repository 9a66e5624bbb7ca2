#include "app/StartupUnit.h"

#include "app/DatabaseChoiceFormUnit.h"
#include "app/EnrolFormUnit.h"
#include "app/LogonFormUnit.h"
#include "app/MainFormUnit.h"
#include "app/ShowFormUnit.h"
#include "controls/ModalUnit.h"
#include "controls/QtChineseUnit.h"
#include "controls/WidgetUiSeam.h"
#include "data/DMUnit.h"
#include "data/EngineUnit.h"
#include "data/KXFun.h"
#include "data/ResourcesUnit.h"
#include "data/SessionUnit.h"
#include "printing/ReportDrawUnit.h"

#include <QApplication>
#include <QFont>

void PrepareApplication(QApplication &app)
{
    InitKXResources();
    QApplication::setApplicationName(QStringLiteral("KXArchive"));
    // Not the display name: the window system would add it to every caption, cutting them short.
    ApplicationTitle = QString::fromUtf8(kApplicationTitle);
    // The desktop entry the package installs: the desktop shows its name and icon for the windows.
    QGuiApplication::setDesktopFileName(QStringLiteral("cn.kxzuze.KXArchive"));
    MapSongFont();
    QFont font(QStringLiteral("宋体"), 9);
    QApplication::setFont(font);
    InstallChineseTranslations(app);
    TempPath = GetTempDir();
    // Copies handed to the desktop and exported workbooks an earlier run left behind.
    RemoveLeftTempFolders();
    RefreshWorkDate();
}

bool NeedsFirstRunSetup()
{
    return GetSQLNumber(kDatabaseName,
                        QStringLiteral("SELECT  Count(USE_ID) from SYS_USER_TABLE WHERE  SYS_USER ='是'"))
           <= 0;
}

TStartResult StartSession(TMainForm &main)
{
    // Outside the main loop no application handler catches engine errors: a damaged database file
    // would end the program without a word.
    try {
        // The very first start asks where the archive is kept.
        if (!Engine::AliasExists()) {
            TDatabaseChoiceForm choice;
            if (ExecModal(&choice) != QDialog::Accepted)
                return TStartResult::Cancelled;
        }
        TDM dm;
        if (!dm.Create() || !main.Create())
            return TStartResult::Failed;
        bool accepted = false;
        if (NeedsFirstRunSetup()) {
            TEnrolForm enrol;
            accepted = ExecModal(&enrol) == QDialog::Accepted;
        } else {
            TLogonForm logon;
            accepted = ExecModal(&logon) == QDialog::Accepted;
        }
        if (!accepted)
            return TStartResult::Cancelled;
        // Other programs on the same server database see who works here.
        Engine::AnnounceUser(UserName);
        return TStartResult::LoggedOn;
    } catch (const EDBEngineError &e) {
        ShowError(QStringLiteral("数据库打开过程发生错误") + QStringLiteral("\r\n") + e.error.text());
        return TStartResult::Failed;
    }
}

int RunApplication(QApplication &app)
{
    PrepareApplication(app);
    static TWidgetUiSeam seam;
    SetUi(&seam);

    {
        TShowForm splash;
        splash.ShowAndWait();
    }

    TMainForm main;
    switch (StartSession(main)) {
    case TStartResult::Failed:
        return 1;
    case TStartResult::Cancelled:
        return 0;
    case TStartResult::LoggedOn:
        break;
    }
    main.StartDocumentIndexer();
    main.showMaximized();
    const int result = app.exec();
    RemovePrivateTempFolder();
    return result;
}
