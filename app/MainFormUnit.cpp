#include "app/MainFormUnit.h"

#include "data/SessionUnit.h"

#include <QDate>
#include <QLabel>
#include <QStatusBar>

TMainForm::TMainForm(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("MainForm"));
    auto *date = new QLabel(QDate::currentDate().toString(QStringLiteral("yyyy年MM月dd日")), this);
    statusBar()->addPermanentWidget(date);
    RenewCaption();
}

void TMainForm::RenewCaption() { setWindowTitle(CompanyName + QStringLiteral("zuze管理系统")); }

void TMainForm::showEvent(QShowEvent *event)
{
    RenewCaption();
    QMainWindow::showEvent(event);
}
