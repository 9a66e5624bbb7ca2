/*
 * Shows a small always-on-top progress window for work that runs in the user-interface thread, and
 * lets that work keep the window alive by pumping events. TKXThread holds the settings; Start
 * builds a fresh TThreadForm from them, shows it and sets the wait cursor, and Stop deletes the
 * form and restores the cursor. Between steps the work calls SetProgress, which lets events
 * through at most every kRepaintMs. It can also call StopPressed, which always processes events
 * and reads the flag set by the 停止 button.
 */
#include "controls/KXThreadUnit.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {
// How often SetProgress lets the window repaint during a tight loop.
constexpr int kRepaintMs = 50;

QProgressBar *hiddenBar(QWidget *parent, const QString &name)
{
    auto *bar = new QProgressBar(parent);
    bar->setObjectName(name);
    bar->setVisible(false);
    return bar;
}
} // namespace

TThreadForm::TThreadForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ThreadForm"));
    setWindowTitle(QStringLiteral("提示窗口"));
    setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedWidth(360);

    Animate1 = new QLabel(this);
    Animate1->setObjectName(QStringLiteral("Animate1"));
    Animation = new QProgressBar(this);
    // A range of 0..0 turns the bar into a busy indicator that animates without values.
    Animation->setRange(0, 0);
    Animation->setTextVisible(false);
    ProgressBar1 = hiddenBar(this, QStringLiteral("ProgressBar1"));
    ProgressBar2 = hiddenBar(this, QStringLiteral("ProgressBar2"));
    ProgressBar3 = hiddenBar(this, QStringLiteral("ProgressBar3"));
    button_close = new QPushButton(QStringLiteral("停止"), this);
    button_close->setObjectName(QStringLiteral("button_close"));
    button_close->setVisible(false);
    // The flag is only read through StopPressed; each Start creates a new form, so it begins
    // false.
    connect(button_close, &QPushButton::clicked, this, [this] { m_stopPressed = true; });

    auto *top = new QHBoxLayout;
    top->addWidget(Animate1);
    top->addWidget(Animation, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(ProgressBar1);
    layout->addWidget(ProgressBar2);
    layout->addWidget(ProgressBar3);
    layout->addWidget(button_close, 0, Qt::AlignHCenter);
}

void TThreadForm::setKind(TOptionKind kind)
{
    const QStyle::StandardPixmap icon = kind == crCopy     ? QStyle::SP_FileDialogNewFolder
                                        : kind == crDelete ? QStyle::SP_TrashIcon
                                                           : QStyle::SP_FileDialogContentsView;
    Animate1->setPixmap(style()->standardIcon(icon).pixmap(32, 32));
}

TKXThread::TKXThread(QObject *parent) : QObject(parent) {}

TKXThread::~TKXThread() { Stop(); }

bool TKXThread::progressBarVisible(int index) const
{
    // Without an open window the bool setting itself is the answer.
    if (!m_form)
        return index == 1 ? ProgressBar1 : index == 2 ? ProgressBar2 : ProgressBar3;
    const QProgressBar *bar = index == 1 ? m_form->ProgressBar1 : index == 2 ? m_form->ProgressBar2 : m_form->ProgressBar3;
    return bar->isVisible();
}

void TKXThread::Start()
{
    // A second Start while the window is open does nothing, so the override cursor is pushed only
    // once per window.
    if (m_form)
        return;
    m_form = new TThreadForm(QApplication::activeWindow());
    m_form->setAttribute(Qt::WA_DeleteOnClose, false);
    const bool shown[] = {ProgressBar1, ProgressBar2, ProgressBar3};
    QProgressBar *bars[] = {m_form->ProgressBar1, m_form->ProgressBar2, m_form->ProgressBar3};
    for (int i = 0; i < 3; ++i) {
        bars[i]->setValue(0);
        bars[i]->setVisible(shown[i]);
    }
    if (!Caption.isEmpty())
        m_form->setWindowTitle(Caption);
    m_form->button_close->setVisible(ShowStopButton);
    m_form->setKind(Kind);
    m_form->show();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_sinceEvents.start();
    // Lets the window paint before the caller's work blocks the event loop.
    QApplication::processEvents();
}

void TKXThread::Stop()
{
    if (!m_form)
        return;
    // The QPointer clears itself when the form is destroyed, so Active turns false, and a repeated
    // Stop, including the one in the destructor, returns early without restoring the cursor twice.
    delete m_form.data();
    QApplication::restoreOverrideCursor();
}

bool TKXThread::StopPressed()
{
    QApplication::processEvents();
    m_sinceEvents.restart();
    return m_form && m_form->stopPressed();
}

void TKXThread::SetProgressMax(int max)
{
    if (!m_form)
        return;
    m_form->ProgressBar1->setMaximum(max);
    m_form->ProgressBar1->setValue(0);
}

void TKXThread::SetProgress(int position)
{
    if (!m_form)
        return;
    m_form->ProgressBar1->setValue(position);
    // Example: with updates every millisecond, events are processed about once in every 50 calls.
    if (m_sinceEvents.elapsed() >= kRepaintMs) {
        QApplication::processEvents();
        m_sinceEvents.restart();
    }
}
