#pragma once
// The application-wide handler: every error no window caught ends up here as a message.
#include <QApplication>
#include <exception>

// A value typed or read that is not what it must be (a date, a number).
class EConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Shows the messages for an error that reached the top of an event.
void HandleApplicationError(const std::exception &error);

// The application, catching what an event handler lets escape.
class TKXApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject *receiver, QEvent *event) override;
};
