/*
 * Edits one row of the lending query in a popup form. The constructor binds one edit to each
 * lending column of the base form's data source DS and wires the buttons. showEvent then styles
 * the number, places the window and starts adding or editing according to StartMode. Adding first
 * hands the archive key and working date to the query's rules, and saving first runs
 * Lending::CheckBeforeSave and focuses the first field that fails. The date and borrower buttons
 * write a picked value into their field and move the focus on. ArchiveKey, AutoNumber and
 * StartMode must be set before the form is shown, since showEvent reads them.
 */
#include "lending/EditArchivesLendFormUnit.h"

#include "controls/ControlTagUnit.h"
#include "controls/KXComboEditUnit.h"
#include "controls/KXDBEditUnit.h"
#include "controls/KXDataSourceUnit.h"
#include "controls/SelectDateUnit.h"
#include "data/KXFun.h"
#include "data/KXQueryUnit.h"
#include "data/SessionUnit.h"
#include "fields/SelectEditFormUnit.h"
#include "lending/LendLogic.h"

#include <QFormLayout>
#include <QPushButton>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QShowEvent>

namespace {
// The lending number and its label read in blue when the number is generated.
constexpr char kGeneratedStyle[] = "color: #0000FF;";
} // namespace

TEditArchivesLendForm::TEditArchivesLendForm(QWidget *owner) : TKXBasePopEditShowForm(owner)
{
    setObjectName(QStringLiteral("EditArchivesLendForm"));
    setWindowTitle(QStringLiteral("档案借阅录入编辑窗口"));
    SetRightsKey(QStringLiteral("档案管理"), QStringLiteral("档案借阅管理"));
    auto *form = new QFormLayout;
    Body->addLayout(form);
    KXDBEdit1 = new TKXDBEdit(this);
    KXDBEdit1->setObjectName(QStringLiteral("KXDBEdit1"));
    KXDBEdit1->SetDataSource(DS);
    KXDBEdit1->SetDataField(QStringLiteral("LEND_ID"));
    Label1 = new QLabel(QStringLiteral("借阅编号"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    form->addRow(Label1, KXDBEdit1);
    // Each combo edit gets the ellipsis button, a date or string edit type and its field on DS,
    // and becomes a form row under label.
    auto comboEdit = [this, form](const char *name, const QString &field, const QString &label, bool date) {
        auto *edit = new TKXDBComboEdit(this);
        edit->setObjectName(QLatin1StringView(name));
        edit->setGlyphKind(gkEllipsis);
        edit->setEditType(date ? etDate : etString);
        edit->SetDataSource(DS);
        edit->SetDataField(field);
        form->addRow(label, edit);
        return edit;
    };
    KXDBComboEdit2 = comboEdit("KXDBComboEdit2", QStringLiteral("LEND_DATE"), QStringLiteral("借阅日期"), true);
    KXDBComboEdit1 = comboEdit("KXDBComboEdit1", QStringLiteral("LEND_NAME"), QStringLiteral("借阅人员"), false);
    KXDBComboEdit4 = comboEdit("KXDBComboEdit4", QStringLiteral("RETURN_LIMIT_DATE"), QStringLiteral("归还期限"), true);
    KXDBComboEdit3 = comboEdit("KXDBComboEdit3", QStringLiteral("RETURN_DATE"), QStringLiteral("归还日期"), true);
    KXDBEdit2 = AddFieldEdit(form, this, DS, "KXDBEdit2", QStringLiteral("NOTE"), QStringLiteral("备注"));
    // Each date button names its own edit and the widget to focus next: the lending date goes on
    // to the borrower, while the due date and the return date both go on to the note.
    connect(KXDBComboEdit2, &TKXDBComboEdit::OnButtonClick, this, [this] { DateButtonClick(KXDBComboEdit2, KXDBComboEdit1); });
    connect(KXDBComboEdit1, &TKXDBComboEdit::OnButtonClick, this, &TEditArchivesLendForm::KXDBComboEdit1ButtonClick);
    connect(KXDBComboEdit4, &TKXDBComboEdit::OnButtonClick, this, [this] { DateButtonClick(KXDBComboEdit4, KXDBEdit2); });
    connect(KXDBComboEdit3, &TKXDBComboEdit::OnButtonClick, this, [this] { DateButtonClick(KXDBComboEdit3, KXDBEdit2); });
    // Printing a lending comes with the report templates.
    DS->Button_Print = nullptr;
    // The form's own print button starts disabled and the data source no longer points at it.
    button_print->setEnabled(false);
    setMinimumWidth(640);
}

void TEditArchivesLendForm::showEvent(QShowEvent *event)
{
    // Only shows the form makes itself, not spontaneous ones such as a restore, and only with
    // automatic numbers. The styling runs before the base showEvent.
    if (!event->spontaneous() && AutoNumber) {
        // The number is generated: shown, never typed, no tab stop.
        SetControlTag(KXDBEdit1, 3);
        KXDBEdit1->setStyleSheet(QLatin1StringView(kGeneratedStyle));
        Label1->setStyleSheet(QLatin1StringView(kGeneratedStyle));
    }
    TKXBasePopEditShowForm::showEvent(event);
    // A spontaneous show stops here, so restoring the window neither moves it nor starts another
    // add or edit.
    if (event->spontaneous())
        return;
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center().x() - width() / 2, 50);
    // Browse starts neither an add nor an edit.
    if (StartMode == TStartMode::Add)
        Button_addClick();
    else if (StartMode == TStartMode::Edit)
        TKXBasePopEditShowForm::button_editClick();
    if (editing())
        KXDBEdit1->setFocus(Qt::OtherFocusReason);
}

bool TEditArchivesLendForm::editing() const { return DS->IsEditing(); }

void TEditArchivesLendForm::Button_addClick()
{
    TKXQuery *q = DataSet();
    // Without an active query, or while a row is already being edited, nothing is added.
    if (!q || !q->IsActive() || q->IsEditing())
        return;
    // SetArchive runs before the base add, so the query's rules already hold this archive's key
    // and the working date when the new row is made.
    Lending::SetArchive(*q, ArchiveKey);
    TKXBasePopEditShowForm::Button_addClick();
    if (editing())
        KXDBEdit1->setFocus(Qt::OtherFocusReason);
}

void TEditArchivesLendForm::button_editClick()
{
    TKXBasePopEditShowForm::button_editClick();
    if (!editing())
        return;
    // With automatic numbers the number field is not typed, so the focus goes to the borrower
    // instead.
    if (AutoNumber)
        KXDBComboEdit1->setFocus(Qt::OtherFocusReason);
    else
        KXDBEdit1->setFocus(Qt::OtherFocusReason);
}

void TEditArchivesLendForm::button_saveClick()
{
    TKXQuery *q = DataSet();
    if (!q || !q->IsEditing())
        return;
    ButtonPanel->setFocus(Qt::OtherFocusReason);
    const Lending::TRefusal refusal = Lending::CheckBeforeSave(
        q->FieldText(QStringLiteral("LEND_ID")), q->FieldText(QStringLiteral("LEND_DATE")),
        q->FieldText(QStringLiteral("LEND_NAME")));
    // An empty Field means every check passed. Otherwise the row is not saved and stays in
    // editing.
    if (!refusal.Field.isEmpty()) {
        ShowInfo(refusal.Message);
        const QHash<QString, QWidget *> inputs{{QStringLiteral("LEND_ID"), KXDBEdit1},
                                               {QStringLiteral("LEND_DATE"), KXDBComboEdit2},
                                               {QStringLiteral("LEND_NAME"), KXDBComboEdit1}};
        // CheckBeforeSave only names LEND_ID, LEND_DATE or LEND_NAME, so the lookup always finds
        // one of the three inputs.
        inputs.value(refusal.Field)->setFocus(Qt::OtherFocusReason);
        return;
    }
    TKXBasePopEditShowForm::button_saveClick();
}

void TEditArchivesLendForm::DateButtonClick(TKXDBComboEdit *edit, QWidget *next)
{
    if (!editing())
        return;
    TKXQuery *q = DataSet();
    // The field name comes from the edit's link, so the three date edits can share this one
    // method.
    const QString field = edit->link()->DataField();
    const QString date = PickDate(q->FieldText(field), WorkDate);
    // An empty answer from PickDate leaves the field and the focus as they were.
    if (date.isEmpty())
        return;
    q->SetFieldText(field, date);
    next->setFocus(Qt::OtherFocusReason);
}

void TEditArchivesLendForm::KXDBComboEdit1ButtonClick()
{
    if (!editing())
        return;
    QString name;
    // When no borrower is chosen, the field and the focus stay unchanged.
    if (!TSelectEditForm::SelectLendName(this, &name))
        return;
    DataSet()->SetFieldText(QStringLiteral("LEND_NAME"), name);
    KXDBComboEdit4->setFocus(Qt::OtherFocusReason);
}
