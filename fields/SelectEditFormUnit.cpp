/*
 * Extends the category pick-list window with a search edit that is shown only while browsing.
 * Enter in the edit reopens the query with the search SQL for the typed text, and "全部数据" reopens
 * it with the full list SQL. Each row change copies the current value into the edit. StateChanged
 * swaps the search edit and the data-bound edit, so one of the two is visible at a time.
 */
#include "fields/SelectEditFormUnit.h"

#include "controls/ControlTagUnit.h"
#include "controls/KXDBEditUnit.h"
#include "controls/KXDataSourceUnit.h"
#include "controls/KXEditUnit.h"
#include "controls/ModalUnit.h"
#include "data/KXFun.h"
#include "data/KXQueryUnit.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QPushButton>

TSelectEditForm::TSelectEditForm(const TPickList &list, const QString &title, QWidget *owner)
    : TSelectNewEditForm(list, title, QString(), owner)
{
    setObjectName(QStringLiteral("SelectEditForm"));
    KXEdit1 = new TKXEdit(this);
    KXEdit1->setObjectName(QStringLiteral("KXEdit1"));
    KXEdit1->installEventFilter(this);
    // Typed into while browsing, so the data source leaves it alone.
    SetControlTag(KXEdit1, 100);
    // The first item of Body is the row the base constructor built from Label1 and KXDBEdit1, so
    // the search edit joins that row.
    Body->itemAt(0)->layout()->addWidget(KXEdit1);
    Button_All = NewPushButton(ButtonPanel, "Button_All", QStringLiteral("全部数据"), 0);
    connect(Button_All, &QPushButton::clicked, this, &TSelectEditForm::Button_AllClick);
    // The edit follows the current row while browsing and is left alone while a row is being added
    // or edited.
    connect(Query, &TKXQuery::currentRowChanged, this, [this] {
        if (!Query->IsEditing())
            KXEdit1->setText(Value());
    });
    // The base constructor's call ran the base StateChanged only, since the derived part was not
    // yet built, so the derived version is applied here.
    StateChanged(true);
}

// The list comes with an empty category code. On any result other than Accepted, false is returned
// and *value is untouched; value may be null.
bool TSelectEditForm::SelectLendName(QWidget *owner, QString *value)
{
    TSelectEditForm form(PickList::LendNames(), QStringLiteral("借阅人员"), owner);
    if (ExecModal(&form) != QDialog::Accepted)
        return false;
    if (value)
        *value = form.Value();
    return true;
}

void TSelectEditForm::reopen(const QString &sql)
{
    // The query is closed before its SQL is replaced, then opened again; a failed open only shows
    // the message.
    Query->CloseQuery();
    Query->SetSql(sql);
    if (!Query->OpenQuery())
        ShowInfo(QStringLiteral("数据库打开错误"));
}

void TSelectEditForm::KXEdit1Search() { reopen(PickList::SearchSql(m_list, KXEdit1->text())); }

void TSelectEditForm::Button_AllClick()
{
    // Does nothing while a row is being added or edited.
    if (!Query->IsEditing())
        reopen(PickList::ListSql(m_list, QString()));
}

bool TSelectEditForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == KXEdit1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Enter in the search edit runs the search and is consumed; every other event goes to the
        // base filter, which handles Enter on the grid.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            KXEdit1Search();
            return true;
        }
    }
    return TSelectNewEditForm::eventFilter(watched, event);
}

void TSelectEditForm::StateChanged(bool browsing)
{
    TSelectNewEditForm::StateChanged(browsing);
    // Covers calls that arrive before the constructor has created KXEdit1.
    if (!KXEdit1)
        return;
    // While browsing the label invites a search; while editing it names the value being typed.
    Label1->setText(browsing ? QStringLiteral("按回车键进行查找") : m_title);
    KXEdit1->setVisible(browsing);
    KXDBEdit1->setVisible(!browsing);
    Button_All->setEnabled(browsing);
}
