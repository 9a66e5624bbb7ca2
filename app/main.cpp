#include "app/AppErrorUnit.h"
#include "app/CommandLineUnit.h"
#include "app/StartupUnit.h"

#include <QApplication>
#include <QGuiApplication>

int main(int argc, char *argv[])
{
    if (IsCommandLine(argc, argv)) {
        // A command that draws pages needs fonts and a paint device, never a screen.
        if (CommandLinePaints(argc, argv)) {
            if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
                qputenv("QT_QPA_PLATFORM", "offscreen");
            QGuiApplication app(argc, argv);
            return RunCommandLine(QCoreApplication::arguments());
        }
        QCoreApplication app(argc, argv);
        return RunCommandLine(QCoreApplication::arguments());
    }
    TKXApplication app(argc, argv);
    return RunApplication(app);
}
