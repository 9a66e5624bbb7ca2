#include "app/StartupUnit.h"

#include "app/EnrolFormUnit.h"
#include "app/LogonFormUnit.h"
#include "app/MainFormUnit.h"
#include "app/ShowFormUnit.h"
#include "controls/ModalUnit.h"
#include "controls/WidgetUiSeam.h"
#include "data/DMUnit.h"
#include "data/EngineUnit.h"
#include "data/KXFun.h"
#include "data/ResourcesUnit.h"
#include "data/SessionUnit.h"

#include <QApplication>
#include <QFont>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

void PrepareApplication(QApplication &app)
{
    InitKXResources();
    QApplication::setApplicationName(QStringLiteral("KXArchive"));
    QApplication::setApplicationDisplayName(QString::fromUtf8(kApplicationTitle));
    QFont::insertSubstitution(QStringLiteral("宋体"), QStringLiteral("AR PL UMing CN"));
    QFont font(QStringLiteral("宋体"), 9);
    QApplication::setFont(font);
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    auto *qt = new QTranslator(&app);
    if (qt->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"), QStringLiteral("_"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(qt);
    TempPath = GetTempDir();
    RefreshWorkDate();
}

bool NeedsFirstRunSetup()
{
    return GetSQLNumber(kDatabaseName,
                        QStringLiteral("SELECT  Count(USE_ID) from SYS_USER_TABLE WHERE  SYS_USER ='是'"))
           <= 0;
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

    TDM dm;
    if (!dm.Create())
        return 1;
    TMainForm main;
    if (!main.Create())
        return 1;

    bool accepted = false;
    if (NeedsFirstRunSetup()) {
        TEnrolForm enrol;
        accepted = ExecModal(&enrol) == QDialog::Accepted;
    } else {
        TLogonForm logon;
        accepted = ExecModal(&logon) == QDialog::Accepted;
    }
    if (!accepted)
        return 0;
    main.showMaximized();
    return app.exec();
}
