#include "controls/WidgetUiSeam.h"

#include "controls/ModalUnit.h"
#include "controls/OpenDirFormUnit.h"

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QColorDialog>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>
#include <QUrl>

namespace {

// The owner a box belongs to: the given widget, else the active window, brought forward first.
QWidget *ownerWindow(QObject *owner)
{
    QWidget *window = qobject_cast<QWidget *>(owner);
    if (window)
        window = window->window();
    else
        window = QApplication::activeWindow();
    if (window) {
        window->raise();
        window->activateWindow();
    }
    return window;
}

int runBox(QMessageBox::Icon icon, const QString &caption, const QString &text, QMessageBox::StandardButtons buttons,
           QObject *owner)
{
    QMessageBox box(icon, caption, text, buttons, ownerWindow(owner));
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    // A box sized to a short text cuts its caption in the title bar ("提…统"); the box ignores a
    // minimum width, so a spacer across its grid holds it wide enough for the caption and the
    // title bar's buttons.
    if (auto *grid = qobject_cast<QGridLayout *>(box.layout())) {
        // The window manager shows the caption followed by the program's name.
        const QString title = caption + QStringLiteral(" — ") + QApplication::applicationDisplayName();
        const int width = box.fontMetrics().horizontalAdvance(title) * 5 / 4 + 120;
        grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                      grid->columnCount());
    }
    return ExecModal(&box);
}

} // namespace

QString ToolkitFilter(const QString &filter)
{
    if (!filter.contains(u'|'))
        return filter;
    const QStringList parts = filter.split(u'|');
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts.at(i + 1);
        patterns.replace(u';', u' ');
        out << parts.at(i) + QStringLiteral(" (") + patterns + u')';
    }
    return out.join(QStringLiteral(";;"));
}

void TWidgetUiSeam::showMessage(Kind kind, const QString &caption, const QString &text, QObject *owner)
{
    const auto icon = kind == Kind::Error      ? QMessageBox::Critical
                      : kind == Kind::Question ? QMessageBox::Question
                                               : QMessageBox::Warning;
    runBox(icon, caption, text, QMessageBox::Ok, owner);
}

bool TWidgetUiSeam::askYesNo(const QString &caption, const QString &text, QObject *owner)
{
    return runBox(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No, owner) == QMessageBox::Yes;
}

bool TWidgetUiSeam::askOkCancel(const QString &caption, const QString &text, QObject *owner)
{
    return runBox(QMessageBox::Information, caption, text, QMessageBox::Ok | QMessageBox::Cancel, owner)
           == QMessageBox::Ok;
}

QString TWidgetUiSeam::chooseFolder(const QString &caption, const QString &start)
{
    TOpenDirDialog dialog(QApplication::activeWindow());
    dialog.setCaption(caption);
    dialog.setInitialDirectory(start);
    return dialog.Execute() ? dialog.Directory() : QString();
}

QString TWidgetUiSeam::chooseOpenFile(const QString &caption, const QString &dir, const QString &filter)
{
    return QFileDialog::getOpenFileName(QApplication::activeWindow(), caption, dir, ToolkitFilter(filter));
}

QString TWidgetUiSeam::chooseSaveFile(const QString &caption, const QString &proposed, const QString &filter)
{
    return QFileDialog::getSaveFileName(QApplication::activeWindow(), caption, proposed, ToolkitFilter(filter));
}

int TWidgetUiSeam::chooseColor(int initial)
{
    const QColor chosen = QColorDialog::getColor(QColor::fromRgb(QRgb(initial)), QApplication::activeWindow());
    return chosen.isValid() ? int(chosen.rgb() & 0xFFFFFF) : -1;
}

bool TWidgetUiSeam::openWithDesktop(const QString &path)
{
    const QUrl url = QFileInfo::exists(path) ? QUrl::fromLocalFile(path) : QUrl::fromUserInput(path);
    return QDesktopServices::openUrl(url);
}

QString TWidgetUiSeam::askPassword(const QString &caption, const QString &label)
{
    bool ok = false;
    const QString text = QInputDialog::getText(QApplication::activeWindow(), caption, label, QLineEdit::Password, {}, &ok);
    return ok ? text : QString();
}
