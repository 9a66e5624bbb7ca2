#pragma once
// The small calendar window behind every date field's button, and the function that shows it.
#include <QDate>
#include <QDialog>

class QCalendarWidget;
class QLabel;
class QPushButton;
class QToolButton;

class TDateForm : public QDialog {
    Q_OBJECT
public:
    explicit TDateForm(QWidget *parent = nullptr);

    QDate date() const;
    void setDate(const QDate &date);

    QCalendarWidget *Calendar;
    QLabel *TitleLabel;
    QToolButton *SpeedButton1;  // one year back
    QToolButton *SpeedButton2;  // one year forward
    QToolButton *PrevMonthBtn;
    QToolButton *NextMonthBtn;
    QPushButton *button_ok;
    QPushButton *button_close;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void step(int years, int months);
    void showTitle();
};

// Opens the calendar on the date in text (a trailing time is dropped), or on defaultText when
// text is empty; an unreadable text leaves it on today. Gives the chosen date as YYYY-MM-DD,
// or an empty text when the window was closed.
QString PickDate(const QString &text, const QString &defaultText);
