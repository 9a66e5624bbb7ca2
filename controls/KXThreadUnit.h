#pragma once
// The progress window shown while a long operation runs in the user-interface thread. The
// operation calls StopPressed / SetProgress between its steps, which keeps the window painted.
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>

class QLabel;
class QProgressBar;
class QPushButton;

enum TOptionKind { crCopy, crDelete, crFind };

class TThreadForm : public QDialog {
    Q_OBJECT
public:
    explicit TThreadForm(QWidget *parent = nullptr);

    QLabel *Animate1;
    QProgressBar *Animation;
    QProgressBar *ProgressBar1;
    QProgressBar *ProgressBar2;
    QProgressBar *ProgressBar3;
    QPushButton *button_close;

    bool stopPressed() const { return m_stopPressed; }
    void setKind(TOptionKind kind);

private:
    bool m_stopPressed = false;
};

class TKXThread : public QObject {
    Q_OBJECT
public:
    explicit TKXThread(QObject *parent = nullptr);
    ~TKXThread() override;

    QString Caption;
    bool ProgressBar1 = false;
    bool ProgressBar2 = false;
    bool ProgressBar3 = false;
    TOptionKind Kind = crCopy;
    // Whether the "停止" button is offered.
    bool ShowStopButton = false;

    bool Active() const { return m_form != nullptr; }
    // Reports whether that bar is shown in the open window (else the setting).
    bool progressBarVisible(int index) const;

    void Start();
    void Stop();
    // Processes pending window events, then tells whether "停止" was pressed.
    bool StopPressed();
    void SetProgressMax(int max);
    void SetProgress(int position);

    TThreadForm *form() const { return m_form; }

private:
    QPointer<TThreadForm> m_form;
    QElapsedTimer m_sinceEvents;
};
