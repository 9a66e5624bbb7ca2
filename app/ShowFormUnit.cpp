/*
 * Shows a frameless splash window centred on the primary screen, painted with a gradient and
 * raised title lettering, and holds start-up until its three-second timer fires. The constructor
 * sets up a single-shot timer, showEvent starts it once the window is really on screen, and
 * ShowAndWait runs a local event loop that the timer's timeout quits. ShowAndWait is what blocks
 * the caller, so it must be called on a constructed window, and the wait ends only after the
 * window has appeared.
 */
#include "app/ShowFormUnit.h"

#include "data/KXFun.h"

#include <QApplication>
#include <QEventLoop>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>

TShowForm::TShowForm(QWidget *parent) : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("ShowForm"));
    resize(520, 300);
    // Without a primary screen the window keeps its default position.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
    RefreshWorkDate();
    tmMainTimer = new QTimer(this);
    tmMainTimer->setObjectName(QStringLiteral("tmMainTimer"));
    tmMainTimer->setInterval(3000);
    tmMainTimer->setSingleShot(true);
}

void TShowForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The three seconds count from the moment the window appears, not from construction.
    tmMainTimer->start();
}

void TShowForm::ShowAndWait()
{
    // The loop sleeps until an event comes (a paint, the timer's tick), never polls.
    QEventLoop hold;
    // Connected before show(), so the single timeout cannot pass unseen before the loop listens.
    connect(tmMainTimer, &QTimer::timeout, &hold, &QEventLoop::quit);
    show();
    // If showEvent never started the timer, exec() would never be quit, so the loop runs only
    // while the timer is going.
    if (tmMainTimer->isActive())
        hold.exec();
}

void TShowForm::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(rect().topLeft(), rect().bottomRight());
    sky.setColorAt(0, QColor(0x1f, 0x4e, 0x79));
    sky.setColorAt(1, QColor(0x9c, 0xc3, 0xe6));
    p.fillRect(rect(), sky);

    QFont title(QStringLiteral("宋体"), 30, QFont::Bold);
    p.setFont(title);
    // The title is centred in the area above the bottom 60 pixels, leaving room for the version
    // line below.
    const QRect titleRect = rect().adjusted(0, 0, 0, -60);
    const QString caption = QStringLiteral("zuze管理系统");
    // Raised lettering: a dark shadow, a light edge, then the face.
    p.setPen(QColor(0, 0, 0, 160));
    p.drawText(titleRect.translated(3, 3), Qt::AlignCenter, caption);
    p.setPen(QColor(255, 255, 255, 200));
    p.drawText(titleRect.translated(-1, -1), Qt::AlignCenter, caption);
    p.setPen(QColor(0xf5, 0xd0, 0x4b));
    p.drawText(titleRect, Qt::AlignCenter, caption);

    p.setFont(QFont(QStringLiteral("宋体"), 12));
    p.setPen(Qt::white);
    p.drawText(rect().adjusted(0, 0, -20, -20), Qt::AlignRight | Qt::AlignBottom, QStringLiteral("V1.29 单机版"));
}
