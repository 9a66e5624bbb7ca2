/*
 * Gathers what the data windows share. TKXKeyPreview watches key presses across the whole
 * application and turns an unmodified, bound key in its own window into a click or a trigger. The
 * RecordCommand functions guard each query operation against a missing or closed query.
 * TKXRecordCommands sends the shared button handlers to those functions, using the query and focus
 * target each window names. TKXChildForm adds the close guards and, on each program-driven show,
 * reads the rights and stamps every child query and data source. TKXBaseForm adds freeing on
 * close, the set-form and a renewed WorkDate at construction.
 */
#include "framework/KXBaseFormUnit.h"

#include "controls/KXDataSourceUnit.h"
#include "data/EngineUnit.h"
#include "data/KXFun.h"
#include "data/KXQueryUnit.h"
#include "data/SessionUnit.h"
#include "framework/KXChildUnit.h"
#include "framework/KXFormHostUnit.h"
#include "framework/KXSetFormUnit.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDate>
#include <QKeyEvent>
#include <QLayout>
#include <QPushButton>
#include <QScopeGuard>
#include <QShowEvent>

// ---- TKXKeyPreview ----

TKXKeyPreview::TKXKeyPreview(QWidget *window) : QObject(window), m_window(window)
{
    // At application level, so that the window sees a key before the focused control does.
    qApp->installEventFilter(this);
}

TKXKeyPreview::~TKXKeyPreview()
{
    // qApp can already be null when this object is destroyed after the application object, so the
    // filter is only removed while the application still exists.
    if (qApp)
        qApp->removeEventFilter(this);
}

void TKXKeyPreview::Bind(int key, QObject *button) { m_keys.insert(key, button); }

bool TKXKeyPreview::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    auto *widget = qobject_cast<QWidget *>(watched);
    // Only widgets whose top-level window is this one count; keys in any other window pass through
    // untouched.
    if (!widget || widget->window() != m_window)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    // The keypad flag is masked out, so keypad keys still match. Any Shift, Ctrl or Alt lets the
    // key through: F5 matches, Ctrl+F5 does not.
    if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    // An unbound key gives a null from the hash. So does a bound button that has since been
    // deleted, because QPointer clears itself. Either way the key passes on.
    QObject *button = m_keys.value(key->key());
    if (auto *action = qobject_cast<QAction *>(button); action && action->isEnabled() && action->isVisible()) {
        action->trigger();
        // Returning true eats the key, so the focused control never sees it.
        return true;
    }
    // isVisibleTo judges the button relative to the window, not whether the screen shows it right
    // now.
    if (auto *push = qobject_cast<QAbstractButton *>(button);
        push && push->isEnabled() && push->isVisibleTo(m_window)) {
        push->click();
        return true;
    }
    // A disabled or hidden target leaves the key to the focused control as usual.
    return false;
}

// ---- RecordCommand ----

namespace RecordCommand {

namespace {
bool open(const TKXQuery *query) { return query && query->IsActive(); }

// Navigation on an empty query: the message unless silent; true when there is nothing to move over.
bool emptyRefused(const TKXQuery *query, bool silent)
{
    if (!query->IsEmpty())
        return false;
    if (!silent)
        ShowInfo(QStringLiteral("没有数据记录"));
    return true;
}
} // namespace

void Add(TKXQuery *query, bool refreshDate)
{
    if (!open(query))
        return;
    if (refreshDate)
        RefreshWorkDate();
    // Add has no empty check: appending to an empty query is allowed.
    query->AppendRecord();
}

void Edit(TKXQuery *query, bool refreshDate)
{
    if (!open(query) || query->IsEmpty())
        return;
    // WorkDate is renewed only after the guards pass, so a refused edit leaves it unchanged.
    if (refreshDate)
        RefreshWorkDate();
    query->EditRecord();
}

void Delete(TKXQuery *query)
{
    if (!open(query) || query->IsEmpty())
        return;
    query->DeleteRecord();
}

void Save(TKXQuery *query, QWidget *focusFirst)
{
    if (!open(query))
        return;
    // The focus moves before the IsEditing check, so the control being typed in hands over its
    // text before the query decides whether to save.
    if (focusFirst)
        focusFirst->setFocus(Qt::OtherFocusReason);
    if (query->IsEditing())
        query->SaveRecord();
}

void Cancel(TKXQuery *query)
{
    if (open(query))
        query->CancelRecord();
}

void First(TKXQuery *query, bool silent)
{
    if (open(query) && !emptyRefused(query, silent))
        query->First();
}

void Last(TKXQuery *query, bool silent)
{
    if (open(query) && !emptyRefused(query, silent))
        query->Last();
}

void Prior(TKXQuery *query, bool emptySilent)
{
    // emptySilent only quiets the empty case. Prior returning false on the first row still shows
    // "已到第一个纪录".
    if (open(query) && !emptyRefused(query, emptySilent) && !query->Prior())
        ShowInfo(QStringLiteral("已到第一个纪录"));
}

void Next(TKXQuery *query, bool emptySilent)
{
    if (open(query) && !emptyRefused(query, emptySilent) && !query->Next())
        ShowInfo(QStringLiteral("已到最后一个纪录"));
}

} // namespace RecordCommand

void WhileDisabled(QWidget *button, const std::function<void()> &open)
{
    button->setEnabled(false);
    // The scope guard re-enables the button even when open throws.
    const auto enableAgain = qScopeGuard([button] { button->setEnabled(true); });
    open();
}

// ---- TKXChildForm ----

namespace {
TRightSet everyRight()
{
    TRightSet r;
    // All seven flags are set to true.
    r.Add = r.Edit = r.Delete = r.Browse = r.Print = r.Verify = r.Currency = true;
    return r;
}
} // namespace

TKXChildForm::TKXChildForm(QWidget *owner) : QDialog(owner), Rights(everyRight())
{
    // KXChild is built first; TKXChild's constructor throws if the window already has one.
    KXChild = new TKXChild(this);
    KXChild->setObjectName(QStringLiteral("KXChild"));
    KXChild->DataBaseName = kDatabaseName;
    // Parented to the window, so it is destroyed with the window and removes its application
    // filter then.
    KeyPreview = new TKXKeyPreview(this);
}

void TKXChildForm::SetRightsKey(const QString &group, const QString &program)
{
    RightGroup = group;
    RightProgram = program;
}

void TKXChildForm::SetGivenRights(const TRightSet &rights) { m_givenRights = rights; }

bool TKXChildForm::CloseWith(int result)
{
    // The result is set before close() so closeEvent and the caller of exec see it. If a guard
    // refuses, the old result comes back: Accepted tried and refused leaves Rejected in place if
    // that was set before.
    const int before = this->result();
    setResult(result);
    if (close())
        return true;
    setResult(before);
    return false;
}

void TKXChildForm::showEvent(QShowEvent *event)
{
    // SetUpData runs on every program-driven show, not just the first, so Rights and the query
    // stamps are read afresh each time the window is shown.
    if (!event->spontaneous())
        SetUpData();
    QDialog::showEvent(event);
}

void TKXChildForm::closeEvent(QCloseEvent *event)
{
    // TKXChild's guard is asked before the window's own; either refusal keeps the window open.
    // KXChild->Close runs only after both accept.
    if (!KXChild->CloseQuery() || !FormCloseQuery()) {
        event->ignore();
        return;
    }
    KXChild->Close();
    event->accept();
}

// Escape and any reject go through CloseWith, so the guards apply instead of QDialog's plain hide.
void TKXChildForm::reject() { CloseWith(QDialog::Rejected); }

void TKXChildForm::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // QWidget's handler skips QDialog's default-button handling and leaves the event ignored,
        // so it travels on to the parent.
        QWidget::keyPressEvent(event);
        return;
    }
    QDialog::keyPressEvent(event);
}

void TKXChildForm::SetUpData()
{
    // Handed-over rights win. Otherwise every right is granted first, then the catalogue
    // overwrites Rights when a rights key exists.
    Rights = m_givenRights.value_or(everyRight());
    if (!m_givenRights && HasRightsKey())
        KXChild->GetRights(RightGroup, RightProgram, Rights, UserID);

    // The dashes are dropped and the first six characters kept, so a WorkDate in yyyy-MM-dd form
    // becomes yyyyMM.
    const QString yearMonth = QString(WorkDate).remove(u'-').left(6);
    const auto queries = findChildren<TKXQuery *>();
    // findChildren searches recursively, so queries of nested windows are stamped too. Only data
    // sources are filtered by owner below.
    for (TKXQuery *query : queries) {
        query->YearMonth = yearMonth;
        if (!KeepQueryDatabase) {
            query->DayStamp = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
            query->SetDatabaseName(kDatabaseName);
        }
        query->UserStamp = UserName;
        query->DateStamp = WorkDate;
        query->ColorOnFocus = FocusColor;
        AttachFormHost(this, query);
    }

    const auto sources = findChildren<TKXDataSource *>();
    for (TKXDataSource *source : sources) {
        // A data source owned by some other window is left to that window.
        if (source->owner() != this)
            continue;
        // The add right alone governs adding, editing and deleting.
        source->RightAdd = source->RightEdit = source->RightDelete = Rights.Add;
        source->RightPrint = Rights.Print;
        source->RightCheck = Rights.Verify;
        source->EditColor = EditColor;
        source->BrowseColor = BrowseColor;
        source->ColorOnFocus = FocusColor;
        // ApplyState runs after all rights and colours are set, so the source applies them
        // together.
        source->ApplyState();
    }
}

QPushButton *TKXChildForm::NewPushButton(QWidget *panel, const char *name, const QString &caption, int key)
{
    auto *button = new QPushButton(caption, panel);
    button->setObjectName(QString::fromLatin1(name));
    // Without auto-default, the button never becomes the default when it takes focus, so Enter
    // cannot press it.
    button->setAutoDefault(false);
    // A panel without a layout gets the button only as a child; the caller must place it.
    if (panel->layout())
        panel->layout()->addWidget(button);
    if (key)
        KeyPreview->Bind(key, button);
    return button;
}

QPushButton *TKXChildForm::NewCommandButton(QWidget *panel, const char *name, const QString &caption, int key,
                                            std::function<void()> click)
{
    QPushButton *button = NewPushButton(panel, name, caption, key);
    // this is the context of the connection, so click stops being called once the window is
    // destroyed.
    connect(button, &QPushButton::clicked, this, std::move(click));
    return button;
}

QWidget *TKXChildForm::NewButtonPanel(QLayout *layout, QLayout *buttons)
{
    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("ButtonPanel"));
    // Save moves the focus here so that the control being typed in hands over its text.
    panel->setFocusPolicy(Qt::ClickFocus);
    // The panel takes ownership of the buttons layout.
    panel->setLayout(buttons);
    buttons->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(panel);
    return panel;
}

// ---- TKXBaseForm ----

TKXBaseForm::TKXBaseForm(QWidget *owner) : TKXChildForm(owner)
{
    // A dialog in the window system's terms: owned by its owner's window and kept above it.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    // An accepted close frees the window; a derived window that its caller frees turns this off
    // again.
    setAttribute(Qt::WA_DeleteOnClose);
    KXSetForm = new TKXSetForm(this);
    KXSetForm->setObjectName(QStringLiteral("KXSetForm"));
    KXSetForm->DataBaseName = kDatabaseName;
    // WorkDate is renewed here, so it is current before the first show stamps the queries with it.
    RefreshWorkDate();
}

void TKXBaseForm::showEvent(QShowEvent *event)
{
    // The input method is applied before the base show sets up rights and queries.
    if (!event->spontaneous())
        KXSetForm->ApplyInputMethod(ImeName);
    TKXChildForm::showEvent(event);
}

// CommandRefreshesDate decides whether add renews WorkDate; the edit handler below follows the
// same flag.
void TKXRecordCommands::CommandAdd() { RecordCommand::Add(CommandQuery(), CommandRefreshesDate); }
void TKXRecordCommands::button_editClick() { RecordCommand::Edit(CommandQuery(), CommandRefreshesDate); }
void TKXRecordCommands::button_deleteClick() { RecordCommand::Delete(CommandQuery()); }
void TKXRecordCommands::button_saveClick() { RecordCommand::Save(CommandQuery(), CommandFocusFirst()); }
void TKXRecordCommands::button_cancelClick() { RecordCommand::Cancel(CommandQuery()); }
