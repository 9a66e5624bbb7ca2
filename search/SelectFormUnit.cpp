/*
 * Shows the rows of a lookup query in a grid and returns the first column of the row the user
 * takes. SelectValue builds the form and calls Open, which runs the query, gives each column the
 * title as its heading and fits the widths. The dialog runs modally only after a successful Open.
 * After acceptance, Value reads from the query's current row.
 */
#include "search/SelectFormUnit.h"

#include "controls/ButtonRowUnit.h"
#include "controls/KXNDBGridUnit.h"
#include "controls/ModalUnit.h"
#include "data/EngineUnit.h"
#include "data/KXFun.h"
#include "data/KXQueryUnit.h"
#include "data/SessionUnit.h"
#include "search/ColumnFitLogic.h"

#include <QApplication>
#include <QPushButton>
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
    // The query is only prepared here; Open runs it.
    Query->SetSql(sql);
    m_title = title;

    DBGrid = new TKXNDBGrid(this);
    DBGrid->setObjectName(QStringLiteral("DBGrid"));
    DBGrid->setColor(BrowseColor);
    DBGrid->setFocusColorChange(false);
    DBGrid->SetDataSet(Query);
    auto *buttons = new TButtonRow(this);
    button_ok = buttons->Add("button_ok", QStringLiteral("确认[F3]"), [this] { button_okClick(); }, Qt::Key_F3);
    button_close = buttons->Add("button_close", QStringLiteral("关闭[F12]"), [this] { reject(); }, Qt::Key_F12);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(DBGrid, 1);
    layout->addLayout(buttons);
    resize(560, 380);

    // Enter and a double-click on a row take it.
    connect(DBGrid, &QAbstractItemView::activated, this, &TSelectForm::button_okClick);
}

bool TSelectForm::Open()
{
    if (!Query->OpenQuery())
        return false;
    const QStringList names = Query->FieldNames();
    // Every column starts at kValueWidth characters before FitColumnWidths adjusts it.
    const QList<int> widths = FitColumnWidths(QList<int>(names.size(), kValueWidth));
    TFieldsDataArray columns;
    for (int i = 0; i < names.size(); ++i) {
        TFieldsData column;
        column.FieldName = names.at(i);
        // Every column gets the same heading, the title passed in.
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
    // With no columns, the value is empty.
    return names.isEmpty() ? QString() : Query->FieldText(names.first());
}

void TSelectForm::button_okClick()
{
    // An empty result cannot be taken, so OK and activation do nothing.
    if (Query->IsEmpty())
        return;
    accept();
}

bool SelectValue(const QString &sql, const QString &title, QString *chosen)
{
    TSelectForm form(sql, title, QApplication::activeWindow());
    // A failed Open returns false without showing the form.
    if (!form.Open() || ExecModal(&form) != QDialog::Accepted)
        return false;
    *chosen = form.Value();
    return true;
}
