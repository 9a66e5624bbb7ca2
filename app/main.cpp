#include "app/AppErrorUnit.h"
#include "app/CommandLineUnit.h"
#include "app/StartupUnit.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    if (IsCommandLine(argc, argv)) {
        QCoreApplication app(argc, argv);
        return RunCommandLine(QCoreApplication::arguments());
    }
    TKXApplication app(argc, argv);
    return RunApplication(app);
}
