#include "controls/WidgetUiSeam.h"

#include <QApplication>
#include <QColorDialog>
#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QUrl>

namespace {
QWidget *ownerWidget(QObject *owner)
{
    if (auto *w = qobject_cast<QWidget *>(owner))
        return w;
    return QApplication::activeWindow();
}

QMessageBox::StandardButton run(QMessageBox::Icon icon, const QString &caption, const QString &text, QObject *owner,
                                QMessageBox::StandardButtons buttons)
{
    QMessageBox box(icon, caption, text, buttons, ownerWidget(owner));
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    if (QWidget *w = ownerWidget(owner))
        w->activateWindow();
    return static_cast<QMessageBox::StandardButton>(box.exec());
}
} // namespace

void TWidgetUiSeam::showMessage(Kind kind, const QString &caption, const QString &text, QObject *owner)
{
    run(kind == Kind::Error ? QMessageBox::Critical : QMessageBox::Warning, caption, text, owner, QMessageBox::Ok);
}

bool TWidgetUiSeam::askYesNo(const QString &caption, const QString &text, QObject *owner)
{
    return run(QMessageBox::Question, caption, text, owner, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

QString TWidgetUiSeam::chooseFolder(const QString &caption, const QString &start)
{
    return QFileDialog::getExistingDirectory(QApplication::activeWindow(), caption, start);
}

QString TWidgetUiSeam::chooseOpenFile(const QString &caption, const QString &dir, const QString &filter)
{
    return QFileDialog::getOpenFileName(QApplication::activeWindow(), caption, dir, filter);
}

QString TWidgetUiSeam::chooseSaveFile(const QString &caption, const QString &proposed, const QString &filter)
{
    return QFileDialog::getSaveFileName(QApplication::activeWindow(), caption, proposed, filter);
}

int TWidgetUiSeam::chooseColor(int initial)
{
    const QColor c = QColorDialog::getColor(QColor::fromRgb(QRgb(initial)), QApplication::activeWindow());
    return c.isValid() ? int(c.rgb() & 0xFFFFFF) : -1;
}

bool TWidgetUiSeam::openWithDesktop(const QString &path)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}
