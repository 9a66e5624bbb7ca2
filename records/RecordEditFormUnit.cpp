/*
 * Provides the shared record editor. The constructor builds the field area and a copy button. On
 * the first application-driven showing, the window is placed and the inputs are laid out from
 * Definitions, then StartMode starts adding or editing. Add, edit and copy pass through
 * BeforeStart and the base class. Afterwards they set whether a taken number is generated again,
 * by marking the number field's checks. Saving requires a number and CheckOthers before the base
 * save.
 */
#include "records/RecordEditFormUnit.h"

#include "controls/KXDataSourceUnit.h"
#include "data/KXFun.h"
#include "records/RecordFieldAreaUnit.h"

#include <QGridLayout>
#include <QLineEdit>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>

namespace {
constexpr int kButtonBarHeight = 72;
} // namespace

TRecordEditForm::TRecordEditForm(bool detail, QWidget *owner) : TKXBasePopEditShowForm(owner), m_detail(detail)
{
    layout()->setContentsMargins(0, 0, 0, 0);
    layout()->setSpacing(0);
    FieldArea = new TRecordFieldArea(detail, false, this);
    ButtonPanel->setFixedHeight(kButtonBarHeight);
    ButtonPanel->layout()->setContentsMargins(8, 6, 8, 6);
    Button_Copy = NewPushButton(ButtonPanel, "Button_Copy", QString(), 0);
    // Under the commands, after the walk buttons.
    auto *grid = static_cast<QGridLayout *>(ButtonPanel->layout());
    // Button_Copy is moved to row 1, column 5 of the panel's grid. Each state change of DS runs
    // FollowState.
    grid->removeWidget(Button_Copy);
    grid->addWidget(Button_Copy, 1, 5);
    connect(Button_Copy, &QPushButton::clicked, this, &TRecordEditForm::Button_CopyClick);
    connect(DS, &TKXDataSource::stateChanged, this, &TRecordEditForm::FollowState);
}

int TRecordEditForm::ButtonBarHeight() { return kButtonBarHeight; }

QWidget *TRecordEditForm::NumberEdit() const { return FieldArea->Input(FieldArea->Layout().NumberField); }

void TRecordEditForm::showEvent(QShowEvent *event)
{
    TKXBasePopEditShowForm::showEvent(event);
    // Only showings requested by the application lay out again and restart the mode. Spontaneous
    // ones from the window system do not.
    if (event->spontaneous())
        return;
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center().x() - width() / 2, 50);
    // RootCode is set before Apply, so the list choosers of the new inputs use it.
    FieldArea->RootCode = RootCode;
    FieldArea->Apply(RecordLayout::Compute(Definitions, m_detail), DS);
    if (StartMode == TStartMode::Add)
        Button_addClick();
    else if (StartMode == TStartMode::Edit)
        button_editClick();
    RecordShown();
    FollowState();
    focusNumber();
}

void TRecordEditForm::Button_addClick()
{
    TKXQuery *q = query();
    if (!q || !q->IsActive() || q->IsEditing() || !BeforeStart(TStart::Add))
        return;
    TKXBasePopEditShowForm::Button_addClick();
    // When the base class did not reach Insert, none of the new-record steps run.
    if (q->state() != TKXQuery::State::Insert)
        return;
    AfterAppend();
    // A generated number that is taken meanwhile is generated again when saving.
    setNumberRegeneration(AutoNumber);
    RecordShown();
    focusNumber();
}

void TRecordEditForm::button_editClick()
{
    TKXQuery *q = query();
    if (!q || !q->IsActive() || q->IsEditing() || q->IsEmpty() || !BeforeStart(TStart::Edit))
        return;
    TKXBasePopEditShowForm::button_editClick();
    if (q->state() != TKXQuery::State::Edit)
        return;
    // An edited record keeps its number.
    setNumberRegeneration(false);
    focusNumber();
}

void TRecordEditForm::button_saveClick()
{
    TKXQuery *q = query();
    if (!q || !q->IsEditing())
        return;
    // The input being typed in hands its text to the row first.
    ButtonPanel->setFocus(Qt::OtherFocusReason);
    // The focus move must come first, or the check would read the number before the typed text
    // reaches the row. A number of only spaces counts as missing.
    if (q->FieldText(FieldArea->Layout().NumberField).trimmed().isEmpty()) {
        ShowInfo(QStringLiteral("必须输入") + NumberTitle);
        focusNumber();
        return;
    }
    if (!CheckOthers())
        return;
    TKXBasePopEditShowForm::button_saveClick();
}

void TRecordEditForm::Button_CopyClick()
{
    TKXQuery *q = query();
    if (!q || !q->IsActive() || q->IsEditing() || q->IsEmpty())
        return;
    // The source row's values are read before the insert starts, while that row is still current.
    // Skipped columns are matched ignoring case.
    const QStringList skipped = CopySkips();
    QList<std::pair<QString, QVariant>> values;
    for (const QString &field : q->FieldNames()) {
        if (!skipped.contains(field, Qt::CaseInsensitive))
            values << std::pair{field, q->FieldValue(field)};
    }
    if (!BeforeStart(TStart::Copy))
        return;
    TKXBasePopEditShowForm::Button_addClick();
    if (q->state() != TKXQuery::State::Insert)
        return;
    for (const auto &[field, value] : values)
        q->SetFieldValue(field, value);
    setNumberRegeneration(AutoNumber);
    RecordShown();
    focusNumber();
}

// The check data is copied, and NoRegenerate is set on every check triggered by the number field,
// compared ignoring case. The copy is then written back. Callers make sure the query is present.
void TRecordEditForm::setNumberRegeneration(bool regenerate)
{
    TKXQuery *q = query();
    TCheckDataArray checks = q->CheckData();
    for (TCheckData &check : checks) {
        if (check.TriggerField.compare(FieldArea->Layout().NumberField, Qt::CaseInsensitive) == 0)
            check.NoRegenerate = !regenerate;
    }
    q->SetCheckData(checks);
}

// Copy is allowed exactly when Add is.
void TRecordEditForm::FollowState() { Button_Copy->setEnabled(Button_add->isEnabled()); }

void TRecordEditForm::focusNumber()
{
    // The focus is set only when the number input exists and the record is being edited.
    if (QWidget *number = NumberEdit(); number && DS->IsEditing())
        number->setFocus(Qt::OtherFocusReason);
}
