/*
 * A modal calendar dialog for choosing one date, and PickDate, which seeds it from a field's text
 * and returns the choice as yyyy-MM-dd. The calendar's own navigation bar is hidden. Four tool
 * buttons move the selection by a year or a month through step, which goes through setDate, so the
 * shown page and the title label follow the selection. TitleLabel is rewritten on every
 * selectionChanged. F3 and F4 press 确定 and 关闭 from keyPressEvent, and activating a day also clicks
 * 确定.
 */
#include "controls/SelectDateUnit.h"

#include "controls/ButtonRowUnit.h"
#include "controls/ModalUnit.h"
#include "data/EngineUnit.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QKeyEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Makes one flat (auto-raise) step button parented to the dialog, so Qt deletes it with the
// dialog.
QToolButton *stepButton(QWidget *parent, const QString &name, const QString &text, const QString &hint)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(text);
    button->setToolTip(hint);
    button->setAutoRaise(true);
    return button;
}
} // namespace

TDateForm::TDateForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("DateForm"));
    setWindowTitle(QStringLiteral("日期选择窗口"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    SpeedButton1 = stepButton(this, QStringLiteral("SpeedButton1"), QStringLiteral("<<"), QStringLiteral("上一年"));
    PrevMonthBtn = stepButton(this, QStringLiteral("PrevMonthBtn"), QStringLiteral("<"), QStringLiteral("上一月"));
    TitleLabel = new QLabel(this);
    TitleLabel->setObjectName(QStringLiteral("TitleLabel"));
    TitleLabel->setAlignment(Qt::AlignCenter);
    NextMonthBtn = stepButton(this, QStringLiteral("NextMonthBtn"), QStringLiteral(">"), QStringLiteral("下一月"));
    SpeedButton2 = stepButton(this, QStringLiteral("SpeedButton2"), QStringLiteral(">>"), QStringLiteral("下一年"));

    Calendar = new QCalendarWidget(this);
    Calendar->setObjectName(QStringLiteral("Calendar"));
    // The built-in month bar is hidden; the four step buttons and TitleLabel take its place.
    Calendar->setNavigationBarVisible(false);
    Calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    Calendar->setGridVisible(true);

    auto *head = new QHBoxLayout;
    head->addWidget(SpeedButton1);
    head->addWidget(PrevMonthBtn);
    head->addWidget(TitleLabel, 1);
    head->addWidget(NextMonthBtn);
    head->addWidget(SpeedButton2);
    // F3 and F4 press them through keyPressEvent.
    auto *buttons = new TButtonRow(this);
    button_ok = buttons->Add("button_ok", QStringLiteral("确定[F3]"), [this] { accept(); });
    button_close = buttons->Add("button_close", QStringLiteral("关闭[F4]"), [this] { reject(); });
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(head);
    layout->addWidget(Calendar);
    layout->addLayout(buttons);
    // SetFixedSize makes the dialog take its layout's size hint and keeps the user from resizing
    // it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(SpeedButton1, &QToolButton::clicked, this, [this] { step(-1, 0); });
    connect(SpeedButton2, &QToolButton::clicked, this, [this] { step(1, 0); });
    connect(PrevMonthBtn, &QToolButton::clicked, this, [this] { step(0, -1); });
    connect(NextMonthBtn, &QToolButton::clicked, this, [this] { step(0, 1); });
    connect(Calendar, &QCalendarWidget::selectionChanged, this, &TDateForm::showTitle);
    // Activating a day (double-click or Enter) confirms through 确定, the same as F3.
    connect(Calendar, &QCalendarWidget::activated, button_ok, &QPushButton::click);

    // The dialog opens on today until a caller's setDate replaces it.
    setDate(QDate::currentDate());
}

void TDateForm::keyPressEvent(QKeyEvent *event)
{
    // F3 and F4 reach here from every control of the window.
    if (event->key() == Qt::Key_F3)
        button_ok->click();
    else if (event->key() == Qt::Key_F4)
        button_close->click();
    else
        QDialog::keyPressEvent(event);
}

QDate TDateForm::date() const { return Calendar->selectedDate(); }

void TDateForm::setDate(const QDate &date)
{
    Calendar->setSelectedDate(date);
    // Turns the shown month to the date's month, so the selection stays visible even though the
    // navigation bar is hidden.
    Calendar->setCurrentPage(date.year(), date.month());
    // Called directly because selectionChanged does not fire when the date is unchanged, as on the
    // constructor's setDate of today.
    showTitle();
}

// Years are added before months: from 2024-01-31, step(0, 1) lands on 2024-02-29.
void TDateForm::step(int years, int months)
{
    // QDate keeps the day inside the target month (29 February to 28 February).
    setDate(date().addYears(years).addMonths(months));
}

void TDateForm::showTitle() { TitleLabel->setText(date().toString(QStringLiteral("yyyy-MM-dd"))); }

QString PickDate(const QString &text, const QString &defaultText)
{
    QString current = text;
    // A colon marks a time after the date, so the two hour digits before it and everything after
    // it are cut: "2024-05-06 13:45" becomes "2024-05-06". When the colon is within the first two
    // characters, std::max clamps the count to 0, the text becomes empty, and defaultText is used.
    if (const int colon = current.indexOf(u':'); colon >= 0)
        current = current.left(std::max(0, colon - 2)).trimmed();
    TDateForm form(QApplication::activeWindow());
    // An empty field opens on defaultText if that parses; text that does not parse, of either
    // kind, leaves the calendar on today.
    if (current.isEmpty()) {
        if (const QDate fallback = Engine::ParseDate(defaultText); fallback.isValid())
            form.setDate(fallback);
    } else if (const QDate given = Engine::ParseDate(current); given.isValid()) {
        form.setDate(given);
    }
    // Raised and activated so the calendar comes forward over the window that asked for it.
    form.raise();
    form.activateWindow();
    // Closing the window or pressing 关闭 gives an empty string, which callers can tell apart from a
    // date.
    if (ExecModal(&form) != QDialog::Accepted)
        return {};
    return form.date().toString(QStringLiteral("yyyy-MM-dd"));
}
