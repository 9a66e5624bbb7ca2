#pragma once
#include <QMainWindow>

class QLabel;

// The application's main window.
class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TMainForm(QWidget *parent = nullptr);
    void RenewCaption();

protected:
    void showEvent(QShowEvent *event) override;
};
