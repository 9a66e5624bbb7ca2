/*
 * A pick-list window over one column's list. The constructor sets up the query for the list,
 * category and title, binds the input edit to the list column and opens the query. While browsing,
 * Enter or a double-click on the grid chooses the current row through button_OkClick. While a row
 * is added or edited, OK is disabled and the window refuses to close. Saving first copies the
 * trimmed edit text into the column, and adding fills the key column with the category code for
 * lists kept by category.
 */
#include "fields/SelectNewEditFormUnit.h"

#include "controls/ControlTagUnit.h"
#include "controls/KXDBEditUnit.h"
#include "controls/KXDataSourceUnit.h"
#include "controls/KXKeyMoveUnit.h"
#include "controls/KXNDBGridUnit.h"
#include "controls/ModalUnit.h"
#include "data/KXFun.h"
#include "data/KXQueryUnit.h"
#include "framework/KXChildUnit.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TSelectNewEditForm::TSelectNewEditForm(const TPickList &list, const QString &title, const QString &rootCode,
                                       QWidget *owner)
    : TKXAppPopForm(owner), m_list(list), m_title(title), m_rootCode(rootCode)
{
    setObjectName(QStringLiteral("SelectNewEditForm"));
    setWindowTitle(title + QStringLiteral("数据选择编辑窗口"));
    // This window words its own refusal to close while a row is open.
    SetControlTag(Query, 1);
    PickList::SetUpQuery(*Query, list, rootCode, title);

    Label1 = new QLabel(title, this);
    Label1->setObjectName(QStringLiteral("Label1"));
    KXDBEdit1 = new TKXDBEdit(this);
    KXDBEdit1->setObjectName(QStringLiteral("KXDBEdit1"));
    KXDBEdit1->SetDataSource(DS);
    KXDBEdit1->SetDataField(list.Column);
    // A new or edited value is typed here, not into the grid.
    Query->ActiveControl = KXDBEdit1->objectName();
    // Enter is this window's own (the choice while browsing, the borrower search), never a move
    // to the next control.
    KXChild->SetOptions(TKXKeyMover::ArrowsMove);
    auto *row = new QHBoxLayout;
    row->addWidget(Label1);
    row->addWidget(KXDBEdit1, 1);
    Body->addLayout(row);

    button_find->hide();
    Button_Print->hide();
    // The list window words its add command "增加", unlike the other pick windows.
    button_add->setText(QStringLiteral("增加[F5]"));
    DBGrid->SetColumnDescription(Query->FieldsData());
    DBGrid->installEventFilter(this);
    // A double-click chooses only while browsing, never during an insert or edit.
    connect(DBGrid, &QAbstractItemView::doubleClicked, this, [this] {
        if (!Query->IsEditing())
            button_OkClick();
    });
    // Every data-source state other than Browse counts as editing.
    connect(DS, &TKXDataSource::stateChanged, this,
            [this](TKXQuery::State state) { StateChanged(state == TKXQuery::State::Browse); });
    resize(620, 420);
    // Opened last, after the grid and edit are wired; a failed open only shows the message and the
    // window is still built.
    if (!Query->OpenQuery())
        ShowInfo(QStringLiteral("数据库打开错误"));
    StateChanged(true);
}

bool TSelectNewEditForm::Select(QWidget *owner, const QString &column, const QString &title,
                                const QString &rootCode, QString *value)
{
    // A column without a list returns false before any window is shown.
    const std::optional<TPickList> list = PickList::ForColumn(column);
    if (!list)
        return false;
    TSelectNewEditForm form(*list, title, rootCode, owner);
    if (ExecModal(&form) != QDialog::Accepted)
        return false;
    // value may be null; it is written only on Accepted.
    if (value)
        *value = form.Value();
    return true;
}

QString TSelectNewEditForm::Value() const { return Query->FieldText(m_list.Column); }

void TSelectNewEditForm::button_addClick()
{
    TKXAppPopForm::button_addClick();
    // The key is filled only if the base add really entered Insert and the list is kept by
    // category, so a list without categories keeps its key column as the add left it.
    if (Query->state() == TKXQuery::State::Insert && m_list.ByCategory)
        Query->SetFieldText(PickList::kKeyColumn, m_rootCode);
}

void TSelectNewEditForm::button_saveClick()
{
    // The text is trimmed before storing, for example "  张三 " is saved as "张三". Outside an insert
    // or edit, only the base save runs.
    if (Query->IsEditing())
        Query->SetFieldText(m_list.Column, KXDBEdit1->text().trimmed());
    TKXAppPopForm::button_saveClick();
}

bool TSelectNewEditForm::FormCloseQuery()
{
    // While a row is open, closing is refused with a message, so the user must save or cancel
    // first.
    if (Query->IsEditing()) {
        ShowInfo(QStringLiteral("必须保存或取消新增、修改的数据"));
        return false;
    }
    return true;
}

bool TSelectNewEditForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == DBGrid && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Enter on the grid chooses the current row only while browsing and is then consumed;
        // during an edit it passes on to the base filter.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !Query->IsEditing()) {
            button_OkClick();
            return true;
        }
    }
    return TKXAppPopForm::eventFilter(watched, event);
}

// The base version only ties OK to browsing; subclasses add to it.
void TSelectNewEditForm::StateChanged(bool browsing) { button_Ok->setEnabled(browsing); }
