#include "app/StartupUnit.h"

#include "app/AppErrorUnit.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    TKXApplication app(argc, argv);
    return RunApplication(app);
}
