/*
 * Archive editor on the register's query. A path label above the field area shows the current
 * archive's category, and a category button in the button grid lets an edited archive change
 * category. Before an add or edit, BeforeStart narrows the numbering range to the category through
 * setRange. An add under the root category first asks the picker. Deletion and printing go through
 * ArchiveCascade and ListPrint, and a name check runs with the other save checks.
 */
#include "records/EditArchivesFormUnit.h"

#include "catalogue/ArchiveTypeLogic.h"
#include "catalogue/SelectArchivesTypeEditFormUnit.h"
#include "controls/KXDataSourceUnit.h"
#include "controls/ModalUnit.h"
#include "data/KXFun.h"
#include "data/QuerySetupUnit.h"
#include "data/SessionUnit.h"
#include "fields/NumberingLogic.h"
#include "printing/ListPrintUnit.h"
#include "records/ArchiveCascadeLogic.h"
#include "records/RecordFieldAreaUnit.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {
const QString kTypeId = QStringLiteral("ARCHIVE_TYPE_ID");
const QString kTypeName = QStringLiteral("ARCHIVE_TYPE_NAME");
constexpr int kPathHeight = 32;
constexpr int kPathWidth = 777;
} // namespace

TEditArchivesForm::TEditArchivesForm(QWidget *owner) : TRecordEditForm(false, owner)
{
    setObjectName(QStringLiteral("EditArchivesForm"));
    setWindowTitle(QStringLiteral("档案资料录入编辑窗口"));
    SetRightsKey(QStringLiteral("档案管理"), QStringLiteral("档案资料录入编辑管理"));
    NumberTitle = QStringLiteral("档案编号");

    Panel_Path = new QWidget(this);
    Panel_Path->setObjectName(QStringLiteral("Panel_Path"));
    Panel_Path->setFixedSize(RecordLayout::kAreaWidth, kPathHeight);
    Label_Path = new QLabel(Panel_Path);
    Label_Path->setObjectName(QStringLiteral("Label_Path"));
    Label_Path->setAlignment(Qt::AlignCenter);
    // The label is a fixed 777 pixels wide, centred horizontally in the path panel.
    Label_Path->setGeometry((RecordLayout::kAreaWidth - kPathWidth) / 2, 0, kPathWidth, kPathHeight);
    Body->addWidget(Panel_Path);
    Body->addWidget(FieldArea);

    Button_Type = NewPushButton(ButtonPanel, "Button_Type", QStringLiteral("档案类别选择"), 0);
    auto *grid = static_cast<QGridLayout *>(ButtonPanel->layout());
    // NewPushButton places the button in the grid, and it is moved to row 1, column 4.
    grid->removeWidget(Button_Type);
    grid->addWidget(Button_Type, 1, 4);
    Button_Copy->setText(QStringLiteral("档案资料复制"));
    connect(Button_Type, &QPushButton::clicked, this, &TEditArchivesForm::Button_TypeClick);

    setFixedSize(RecordLayout::kAreaWidth, kPathHeight + RecordLayout::kAreaHeight + ButtonBarHeight());
}

void TEditArchivesForm::showEvent(QShowEvent *event)
{
    if (!event->spontaneous()) {
        // UniqueConnection keeps repeated programmatic shows from adding duplicate connections, so
        // the path follows each record change once.
        if (TKXQuery *q = query())
            connect(q, &TKXQuery::recordChanged, this, &TEditArchivesForm::showPath, Qt::UniqueConnection);
    }
    TRecordEditForm::showEvent(event);
}

bool TEditArchivesForm::BeforeStart(TStart start)
{
    // An add needs a real category. Under the root it is replaced by the picker's choice, and a
    // cancelled picker refuses the add.
    if (start == TStart::Add) {
        if (TypeCode == ArchiveTypeLogic::kRootCode) {
            QString code, name;
            if (!pickCategory(&code, &name)) {
                ShowInfo(QStringLiteral("必须选择一个档案类别"));
                return false;
            }
            TypeCode = code;
            TypeName = name;
        }
        return setRange(TypeCode);
    }
    // An edit uses the row's own category, or the handed-over one when the row has none.
    const QString code = query()->FieldText(kTypeId);
    return setRange(code.isEmpty() ? TypeCode : code);
}

void TEditArchivesForm::AfterAppend()
{
    // By now TypeCode is never the root for an add, because BeforeStart replaced it.
    query()->SetFieldText(kTypeId, TypeCode);
    query()->SetFieldText(kTypeName, TypeName);
}

QStringList TEditArchivesForm::CopySkips() const
{
    // The copy gets its own key and stamps; with automatic numbers also its own number.
    QStringList skipped{QStringLiteral("ARCHIVE_RECORD_ID"), QStringLiteral("CREATE_NAME"), QStringLiteral("CREATE_DATE"),
                        QStringLiteral("EDIT_NAME"), QStringLiteral("EDIT_DATE")};
    // Without automatic numbers the copy keeps the source's number.
    if (AutoNumber)
        skipped << QStringLiteral("ARCHIVE_ID");
    return skipped;
}

bool TEditArchivesForm::CheckOthers()
{
    const QString nameField = FieldArea->Layout().NameField;
    QWidget *name = FieldArea->Input(nameField);
    // The check runs only when the layout has an input for the name field. A name of only spaces
    // counts as empty.
    if (name && query()->FieldText(nameField).trimmed().isEmpty()) {
        ShowInfo(QStringLiteral("必须输入") + NameTitle);
        name->setFocus(Qt::OtherFocusReason);
        return false;
    }
    return true;
}

void TEditArchivesForm::button_deleteClick()
{
    if (TKXQuery *q = query())
        ArchiveCascade::DeleteCurrent(*q);
}

void TEditArchivesForm::button_printClick()
{
    TKXQuery *q = query();
    // A missing, closed or empty query shows the message and prints nothing.
    if (!q || !q->IsActive() || q->IsEmpty()) {
        ShowInfo(QStringLiteral("没有档案资料"));
        return;
    }
    ListPrint::ArchiveCurrent(this, q, RootCode);
}

void TEditArchivesForm::Button_TypeClick()
{
    TKXQuery *q = query();
    // Changing category works only while editing. A cancelled picker changes nothing.
    if (!q || !q->IsEditing())
        return;
    QString code, name;
    if (!pickCategory(&code, &name))
        return;
    q->SetFieldText(kTypeId, code);
    q->SetFieldText(kTypeName, name);
    // The path and the fields change first. If setRange then fails, they keep the new category and
    // the message is shown.
    showPath();
    setRange(code);
}

bool TEditArchivesForm::setRange(const QString &typeCode)
{
    TKXQuery *q = query();
    // The scope comes from TypeDigits. A missing query or a failed range setting both give the
    // same message.
    if (!q || !Numbering::SetArchiveRange(*q, Numbering::ScopeFromValue(TypeDigits), typeCode)) {
        ShowInfo(QStringLiteral("错误的档案类别"));
        return false;
    }
    QuerySetup::RenewStamps(*q);
    return true;
}

void TEditArchivesForm::showPath()
{
    const TKXQuery *q = query();
    // With the query closed, or the row having no category, the handed-over category's path is
    // shown.
    const QString code = q && q->IsActive() ? q->FieldText(kTypeId) : QString();
    Label_Path->setText(ArchiveTypePath(code.isEmpty() ? TypeCode : code));
}

void TEditArchivesForm::FollowState()
{
    TRecordEditForm::FollowState();
    // Runs after the base update, so the category button is enabled exactly while the data source
    // is editing.
    Button_Type->setEnabled(DS->IsEditing());
}

bool TEditArchivesForm::pickCategory(QString *code, QString *name)
{
    // The window makes its own picker, as its child, when the caller gave none or the QPointer was
    // cleared by the caller's picker being destroyed.
    if (!TypePicker)
        TypePicker = new TSelectArchivesTypeEditForm(this);
    TypePicker->SetRoot(RootCode, RootName);
    if (ExecModal(TypePicker) != QDialog::Accepted)
        return false;
    *code = TypePicker->SelectedCode();
    *name = TypePicker->SelectedName();
    return true;
}
