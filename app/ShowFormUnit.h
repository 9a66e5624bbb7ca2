#pragma once
#include <QTimer>
#include <QWidget>

// The splash window shown while the program starts.
class TShowForm : public QWidget {
    Q_OBJECT
public:
    explicit TShowForm(QWidget *parent = nullptr);
    QTimer *tmMainTimer = nullptr;
    // Shows the window and processes events until the timer has ticked once.
    void ShowAndWait();

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
};
