#pragma once
// The value chooser "数据选择窗口": a grid of the values a pick-list lookup found, one of which
// the user takes.
#include <QDialog>

class QPushButton;
class TKXNDBGrid;
class TKXQuery;

class TSelectForm : public QDialog {
    Q_OBJECT
public:
    // sql lists the values (first column); title heads the columns.
    TSelectForm(const QString &sql, const QString &title, QWidget *parent = nullptr);

    TKXNDBGrid *DBGrid = nullptr;
    TKXQuery *Query = nullptr;
    QPushButton *button_ok = nullptr;    // "确认[F3]"
    QPushButton *button_close = nullptr; // "关闭[F12]"

    // Opens the query and fits the column widths; false (with a message) when it cannot be read.
    bool Open();
    // The first column of the current row.
    QString Value() const;

    void button_okClick();

private:
    QString m_title;
};

// Shows the values of sql and gives back the one taken (what the pick-list lookups call).
bool SelectValue(const QString &sql, const QString &title, QString *chosen);
