// The splash window's hold at start-up: the processor time the program uses while the window
// waits out its 3 seconds, beside a plain window of the same size shown for the same time by an
// event loop and a timer.
#include "app/ShowFormUnit.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFont>
#include <QTimer>
#include <QWidget>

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
        QWidget window(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint);
        window.resize(520, 300);
        window.show();
        QEventLoop loop;
        QTimer::singleShot(3000, &loop, &QEventLoop::quit);
        loop.exec();
    });
    std::printf("splash hold            %5.2f s wall, processor %6.3f s\n", ours.wall, ours.cpu);
    std::printf("plain window and timer %5.2f s wall, processor %6.3f s\n", reference.wall, reference.cpu);
    // Below a millisecond the clock's grain makes a ratio meaningless; the difference says it.
    if (reference.cpu >= 0.001)
        std::printf("processor time ratio   %6.2f\n", ours.cpu / reference.cpu);
    else
        std::printf("processor time ratio   -      (the plain window took under 1 ms)\n");
    std::printf("the hold's processor time beyond the plain window: %.3f s   (target: the hold under 0.1 s)\n",
                ours.cpu - reference.cpu);
    return 0;
}
