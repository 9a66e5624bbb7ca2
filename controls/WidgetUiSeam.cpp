#include "controls/WidgetUiSeam.h"

#include "controls/ModalUnit.h"
#include "controls/OpenDirFormUnit.h"
#include "controls/QtChineseUnit.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QColorDialog>
#include <QComboBox>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QSpacerItem>
#include <QStandardPaths>
#include <QTextEdit>
#include <QUrl>

#include <algorithm>

namespace {

// The window whose input had the focus last, boxes of the program aside: right after a box has
// closed no window is active yet, and the next box still belongs to the window that asked.
QPointer<QWidget> g_lastFocusWindow;

// The owner a box belongs to: the given widget, else the active window (or the one that had the
// focus last), brought forward first.
QWidget *ownerWindow(QObject *owner)
{
    QWidget *window = qobject_cast<QWidget *>(owner);
    if (window)
        window = window->window();
    else
        window = QApplication::activeWindow();
    if (!window && g_lastFocusWindow && g_lastFocusWindow->isVisible())
        window = g_lastFocusWindow;
    if (window) {
        window->raise();
        window->activateWindow();
    }
    return window;
}

// A box centred over its owner may cover the input it speaks of ("错误的老口令" over 老口令): such
// a box stands below that input (the owner's focused one), or above it where the screen ends.
void placeClearOfInput(QMessageBox &box, QWidget *owner)
{
    QWidget *input = owner ? owner->focusWidget() : nullptr;
    if (!input || !input->isVisible()
        || !(qobject_cast<QLineEdit *>(input) || qobject_cast<QComboBox *>(input)
             || qobject_cast<QAbstractSpinBox *>(input) || qobject_cast<QPlainTextEdit *>(input)
             || qobject_cast<QTextEdit *>(input)))
        return;
    const QRect field(input->mapToGlobal(QPoint(0, 0)), input->size());
    constexpr int kTitleBar = 30, kGap = 12;
    const QSize size = box.sizeHint() + QSize(0, kTitleBar);
    const QRect centred(owner->frameGeometry().center() - QPoint(size.width(), size.height()) / 2, size);
    if (!centred.adjusted(-kGap, -kGap, kGap, kGap).intersects(field))
        return;
    const QRect screen = (owner->screen() ? owner->screen() : QGuiApplication::primaryScreen())->availableGeometry();
    // A box not shown yet is moved by its inside: the window manager puts the title bar above
    // that place, so below the input the title bar needs its room too.
    int top = field.bottom() + kGap + kTitleBar;
    if (top + box.sizeHint().height() > screen.bottom())
        top = field.top() - kGap - size.height();
    const int left = std::clamp(centred.left(), screen.left(), std::max(screen.left(), screen.right() - size.width()));
    box.move(left, std::max(top, screen.top()));
}

int runBox(QMessageBox::Icon icon, const QString &caption, const QString &text, QMessageBox::StandardButtons buttons,
           QObject *owner)
{
    QWidget *window = ownerWindow(owner);
    QMessageBox box(icon, caption, text, buttons, window);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    // A box sized to a short text cuts its caption in the title bar ("提…息"); the box ignores a
    // minimum width, so a spacer across its grid holds it wide enough for the caption and the
    // title bar's buttons.
    if (auto *grid = qobject_cast<QGridLayout *>(box.layout())) {
        const int width = box.fontMetrics().horizontalAdvance(caption) * 5 / 4 + 120;
        grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                      grid->columnCount());
    }
    placeClearOfInput(box, window);
    return ExecModal(&box);
}

// Qt's own file dialog, not the desktop's: its texts, sizes and dates are then Chinese.
QString chooseFile(QFileDialog::AcceptMode mode, const QString &caption, const QString &start, const QString &filter)
{
    QFileDialog dialog(QApplication::activeWindow(), caption, start, ToolkitFilter(filter));
    dialog.setObjectName(QStringLiteral("FileDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setProxyModel(new TChineseFileTexts(&dialog));
    if (ExecModal(&dialog) != QDialog::Accepted)
        return {};
    return dialog.selectedFiles().value(0);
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

TWidgetUiSeam::TWidgetUiSeam()
{
    QObject::connect(qApp, &QApplication::focusChanged, qApp, [](QWidget *, QWidget *now) {
        if (now && !qobject_cast<QMessageBox *>(now->window()))
            g_lastFocusWindow = now->window();
    });
}

void TWidgetUiSeam::showMessage(Kind kind, const QString &caption, const QString &text, QObject *owner)
{
    const auto icon = kind == Kind::Error      ? QMessageBox::Critical
                      : kind == Kind::Question ? QMessageBox::Question
                      : kind == Kind::Done     ? QMessageBox::Information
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
    return chooseFile(QFileDialog::AcceptOpen, caption, dir, filter);
}

QString TWidgetUiSeam::chooseSaveFile(const QString &caption, const QString &proposed, const QString &filter)
{
    return chooseFile(QFileDialog::AcceptSave, caption, proposed, filter);
}

int TWidgetUiSeam::chooseColor(int initial)
{
    const QColor chosen = QColorDialog::getColor(QColor::fromRgb(QRgb(initial)), QApplication::activeWindow());
    return chosen.isValid() ? int(chosen.rgb() & 0xFFFFFF) : -1;
}

bool TWidgetUiSeam::openWithDesktop(const QString &path)
{
    const QString launcher = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (launcher.isEmpty() || !QFileInfo::exists(path))
        return QDesktopServices::openUrl(QFileInfo::exists(path) ? QUrl::fromLocalFile(path) : QUrl::fromUserInput(path));
    // The desktop's launcher tells whether a program took the file (the toolkit only tells that
    // the launcher started): it ends at once with a failure when no program opens that kind, and
    // a program it runs in the foreground keeps it going, which means the file is open. Not
    // parented: the program stays open when this one ends.
    auto *run = new QProcess;
    run->setProgram(launcher);
    run->setArguments({path});
    run->setStandardInputFile(QProcess::nullDevice());
    run->setStandardOutputFile(QProcess::nullDevice());
    run->setStandardErrorFile(QProcess::nullDevice());
    run->start();
    if (!run->waitForStarted(5000)) {
        delete run;
        return false;
    }
    constexpr int kLauncherAnswers = 2500; // ms
    if (run->waitForFinished(kLauncherAnswers)) {
        const bool opened = run->exitStatus() == QProcess::NormalExit && run->exitCode() == 0;
        delete run;
        return opened;
    }
    QObject::connect(run, &QProcess::finished, run, &QObject::deleteLater);
    return true;
}

QString TWidgetUiSeam::askPassword(const QString &caption, const QString &label)
{
    bool ok = false;
    const QString text = QInputDialog::getText(QApplication::activeWindow(), caption, label, QLineEdit::Password, {}, &ok);
    return ok ? text : QString();
}
