// The splash window's hold at start-up: the processor time the program uses while the window
// waits out its 3 seconds, beside a plain event loop sleeping for the same time with a timer.
#include "app/ShowFormUnit.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFont>
#include <QTimer>

#include <cstdio>
#include <ctime>

namespace {

struct TSpent {
    double wall = 0;
    double cpu = 0;
};

TSpent measure(const std::function<void()> &work)
{
    QElapsedTimer wall;
    wall.start();
    const std::clock_t cpu = std::clock();
    work();
    return {wall.nsecsElapsed() / 1e9, double(std::clock() - cpu) / CLOCKS_PER_SEC};
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QFont::insertSubstitution(QStringLiteral("宋体"), QStringLiteral("AR PL UMing CN"));
    const TSpent ours = measure([] {
        TShowForm splash;
        splash.ShowAndWait();
    });
    const TSpent reference = measure([] {
        QEventLoop loop;
        QTimer::singleShot(3000, &loop, &QEventLoop::quit);
        loop.exec();
    });
    std::printf("splash hold            %5.2f s wall, processor %6.3f s\n", ours.wall, ours.cpu);
    std::printf("event loop and timer   %5.2f s wall, processor %6.3f s\n", reference.wall, reference.cpu);
    std::printf("processor time ratio   %6.2f   (target: the hold under 0.1 s of processor time)\n",
                reference.cpu > 0 ? ours.cpu / reference.cpu : 0.0);
    return 0;
}
