#pragma once
// A window that runs maintenance jobs (repair, deletion). A job's progress lets events through, so
// while one runs the window refuses to close, naming it.
#include <QDialog>
#include <functional>

class TMaintenanceDialog : public QDialog {
    Q_OBJECT
public:
    using QDialog::QDialog;
    void reject() override;

protected:
    // Runs work under the job lock of name; refused, with a message naming the job that runs,
    // while another one does.
    void RunJob(const QString &name, const std::function<void()> &work);

private:
    QString m_running;
};
