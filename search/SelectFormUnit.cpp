#include "search/SelectFormUnit.h"

#include "controls/KXNDBGridUnit.h"
#include "controls/ModalUnit.h"
#include "data/EngineUnit.h"
#include "data/KXFun.h"
#include "data/KXQueryUnit.h"
#include "data/SessionUnit.h"
#include "search/ColumnFitLogic.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace {
// Starting width of a value column, in characters (that of a text column in the lists).
constexpr int kValueWidth = 20;
} // namespace

TSelectForm::TSelectForm(const QString &sql, const QString &title, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SelectForm"));
    setWindowTitle(QStringLiteral("数据选择窗口"));
    Query = new TKXQuery(this);
    Query->setObjectName(QStringLiteral("Query"));
    Query->SetDatabaseName(kDatabaseName);
    Query->SetSql(sql);
    m_title = title;

    DBGrid = new TKXNDBGrid(this);
    DBGrid->setObjectName(QStringLiteral("DBGrid"));
    DBGrid->setColor(BrowseColor);
    DBGrid->setFocusColorChange(false);
    DBGrid->SetDataSet(Query);
    button_ok = new QPushButton(QStringLiteral("确认[F3]"), this);
    button_ok->setObjectName(QStringLiteral("button_ok"));
    button_close = new QPushButton(QStringLiteral("关闭[F12]"), this);
    button_close->setObjectName(QStringLiteral("button_close"));
    for (QPushButton *button : {button_ok, button_close})
        button->setAutoDefault(false);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(button_ok);
    buttons->addWidget(button_close);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(DBGrid, 1);
    layout->addLayout(buttons);
    resize(560, 380);

    connect(button_ok, &QPushButton::clicked, this, &TSelectForm::button_okClick);
    connect(button_close, &QPushButton::clicked, this, &QDialog::reject);
    // Enter and a double-click on a row take it.
    connect(DBGrid, &QAbstractItemView::activated, this, &TSelectForm::button_okClick);
    new QShortcut(QKeySequence(Qt::Key_F3), this, [this] { button_okClick(); });
    new QShortcut(QKeySequence(Qt::Key_F12), this, [this] { reject(); });
}

bool TSelectForm::Open()
{
    if (!Query->OpenQuery())
        return false;
    const QStringList names = Query->FieldNames();
    const QList<int> widths = FitColumnWidths(QList<int>(names.size(), kValueWidth));
    TFieldsDataArray columns;
    for (int i = 0; i < names.size(); ++i) {
        TFieldsData column;
        column.FieldName = names.at(i);
        column.DisplayLabel = m_title;
        column.DisplayWidth = widths.at(i);
        columns << column;
    }
    Query->SetFieldsData(columns);
    DBGrid->SetColumnDescription(columns);
    // The names are known only once the query ran; opened again, the grid lays out by them.
    Query->CloseQuery();
    if (!Query->OpenQuery())
        return false;
    int total = 0;
    for (int w : widths)
        total += w;
    // The fitted columns make the window's width.
    resize(DBGrid->CharsToPixels(total) + 60, height());
    DBGrid->setFocus();
    return true;
}

QString TSelectForm::Value() const
{
    const QStringList names = Query->FieldNames();
    return names.isEmpty() ? QString() : Query->FieldText(names.first());
}

void TSelectForm::button_okClick()
{
    if (Query->IsEmpty())
        return;
    accept();
}

bool SelectValue(const QString &sql, const QString &title, QString *chosen)
{
    TSelectForm form(sql, title, QApplication::activeWindow());
    if (!form.Open() || ExecModal(&form) != QDialog::Accepted)
        return false;
    *chosen = form.Value();
    return true;
}
