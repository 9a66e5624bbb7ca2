#pragma once
// Gives a window's input controls the session's input method.
#include <QObject>
#include <QString>

class QWidget;

class TKXSetForm : public QObject {
    Q_OBJECT
public:
    explicit TKXSetForm(QWidget *form);

    QString DataBaseName;
    // Text controls switch imeName on, number and date controls switch it off.
    void ApplyInputMethod(const QString &imeName);

private:
    QWidget *m_form;
};
