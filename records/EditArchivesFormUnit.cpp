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
#include "records/ArchiveRegisterLogic.h"
#include "records/RecordFieldAreaUnit.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {
const QString kTypeId = QStringLiteral("ARCHIVE_TYPE_ID");
const QString kTypeName = QStringLiteral("ARCHIVE_TYPE_NAME");
const QString kNumber = QStringLiteral("ARCHIVE_ID");
const QString kKey = QStringLiteral("ARCHIVE_RECORD_ID");
constexpr int kPathHeight = 32;
constexpr int kPathWidth = 777;
constexpr int kButtonBarHeight = 72;
} // namespace

TEditArchivesForm::TEditArchivesForm(QWidget *owner) : TKXBasePopEditShowForm(owner)
{
    setObjectName(QStringLiteral("EditArchivesForm"));
    setWindowTitle(QStringLiteral("档案资料录入编辑窗口"));
    SetRightsKey(QStringLiteral("档案管理"), QStringLiteral("档案资料录入编辑管理"));
    layout()->setContentsMargins(0, 0, 0, 0);
    layout()->setSpacing(0);

    Panel_Path = new QWidget(this);
    Panel_Path->setObjectName(QStringLiteral("Panel_Path"));
    Panel_Path->setFixedSize(RecordLayout::kAreaWidth, kPathHeight);
    Label_Path = new QLabel(Panel_Path);
    Label_Path->setObjectName(QStringLiteral("Label_Path"));
    Label_Path->setAlignment(Qt::AlignCenter);
    Label_Path->setGeometry((RecordLayout::kAreaWidth - kPathWidth) / 2, 0, kPathWidth, kPathHeight);
    Body->addWidget(Panel_Path);
    FieldArea = new TRecordFieldArea(false, this);
    Body->addWidget(FieldArea);

    ButtonPanel->setFixedHeight(kButtonBarHeight);
    ButtonPanel->layout()->setContentsMargins(8, 6, 8, 6);
    auto *grid = static_cast<QGridLayout *>(ButtonPanel->layout());
    Button_Type = NewPushButton(ButtonPanel, "Button_Type", QStringLiteral("档案类别选择"), 0);
    Button_Copy = NewPushButton(ButtonPanel, "Button_Copy", QStringLiteral("档案资料复制"), 0);
    for (QPushButton *button : {Button_Type, Button_Copy}) {
        grid->removeWidget(button);
        grid->addWidget(button, 1, button == Button_Type ? 4 : 5);
    }
    connect(Button_Type, &QPushButton::clicked, this, &TEditArchivesForm::Button_TypeClick);
    connect(Button_Copy, &QPushButton::clicked, this, &TEditArchivesForm::Button_CopyClick);
    connect(DS, &TKXDataSource::stateChanged, this, &TEditArchivesForm::followState);

    setFixedSize(RecordLayout::kAreaWidth, kPathHeight + RecordLayout::kAreaHeight + kButtonBarHeight);
}

QWidget *TEditArchivesForm::NumberEdit() const { return FieldArea->Input(FieldArea->Layout().NumberField); }

void TEditArchivesForm::showEvent(QShowEvent *event)
{
    TKXBasePopEditShowForm::showEvent(event);
    if (event->spontaneous())
        return;
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center().x() - width() / 2, 50);
    FieldArea->RootCode = RootCode;
    FieldArea->Apply(RecordLayout::Compute(Definitions, false), DS);
    if (TKXQuery *q = query())
        connect(q, &TKXQuery::recordChanged, this, &TEditArchivesForm::showPath, Qt::UniqueConnection);
    if (StartMode == TStartMode::Add)
        Button_addClick();
    else if (StartMode == TStartMode::Edit)
        button_editClick();
    showPath();
    followState();
    focusNumber();
}

void TEditArchivesForm::Button_addClick()
{
    TKXQuery *q = query();
    if (!q || !q->IsActive() || q->IsEditing())
        return;
    if (TypeCode == ArchiveTypeLogic::kRootCode) {
        QString code, name;
        if (!pickCategory(&code, &name)) {
            ShowInfo(QStringLiteral("必须选择一个档案类别"));
            return;
        }
        TypeCode = code;
        TypeName = name;
    }
    if (!setRange(TypeCode))
        return;
    TKXBasePopEditShowForm::Button_addClick();
    if (q->state() != TKXQuery::State::Insert)
        return;
    q->SetFieldText(kTypeId, TypeCode);
    q->SetFieldText(kTypeName, TypeName);
    // A generated number that is taken meanwhile is generated again when saving.
    setNumberRegeneration(AutoNumber);
    showPath();
    focusNumber();
}

void TEditArchivesForm::button_editClick()
{
    TKXQuery *q = query();
    if (!q || !q->IsActive() || q->IsEditing() || q->IsEmpty())
        return;
    const QString code = q->FieldText(kTypeId);
    if (!setRange(code.isEmpty() ? TypeCode : code))
        return;
    TKXBasePopEditShowForm::button_editClick();
    if (q->state() != TKXQuery::State::Edit)
        return;
    // An edited archive keeps its number.
    setNumberRegeneration(false);
    focusNumber();
}

void TEditArchivesForm::button_deleteClick()
{
    if (TKXQuery *q = query())
        ArchiveCascade::DeleteCurrent(*q);
}

void TEditArchivesForm::button_saveClick()
{
    TKXQuery *q = query();
    if (!q || !q->IsEditing())
        return;
    // The input being typed in hands its text to the row first.
    ButtonPanel->setFocus(Qt::OtherFocusReason);
    const TRecordLayout &layout = FieldArea->Layout();
    if (q->FieldText(layout.NumberField).trimmed().isEmpty()) {
        ShowInfo(QStringLiteral("必须输入") + NumberTitle);
        focusNumber();
        return;
    }
    if (QWidget *name = FieldArea->Input(layout.NameField); name && q->FieldText(layout.NameField).trimmed().isEmpty()) {
        ShowInfo(QStringLiteral("必须输入") + NameTitle);
        name->setFocus(Qt::OtherFocusReason);
        return;
    }
    TKXBasePopEditShowForm::button_saveClick();
}

void TEditArchivesForm::button_printClick()
{
    TKXQuery *q = query();
    if (!q || !q->IsActive() || q->IsEmpty()) {
        ShowInfo(QStringLiteral("没有档案资料"));
        return;
    }
    ListPrint::ArchiveCurrent(this, q, RootCode);
}

void TEditArchivesForm::Button_TypeClick()
{
    TKXQuery *q = query();
    if (!q || !q->IsEditing())
        return;
    QString code, name;
    if (!pickCategory(&code, &name))
        return;
    q->SetFieldText(kTypeId, code);
    q->SetFieldText(kTypeName, name);
    showPath();
    setRange(code);
}

void TEditArchivesForm::Button_CopyClick()
{
    TKXQuery *q = query();
    if (!q || !q->IsActive() || q->IsEditing() || q->IsEmpty())
        return;
    // The copy gets its own key and stamps; with automatic numbers also its own number.
    QStringList skipped{kKey, QStringLiteral("CREATE_NAME"), QStringLiteral("CREATE_DATE"), QStringLiteral("EDIT_NAME"),
                        QStringLiteral("EDIT_DATE")};
    if (AutoNumber)
        skipped << kNumber;
    QList<std::pair<QString, QVariant>> values;
    for (const QString &field : q->FieldNames()) {
        if (!skipped.contains(field, Qt::CaseInsensitive))
            values << std::pair{field, q->FieldValue(field)};
    }
    const QString code = q->FieldText(kTypeId);
    if (!setRange(code.isEmpty() ? TypeCode : code))
        return;
    TKXBasePopEditShowForm::Button_addClick();
    if (q->state() != TKXQuery::State::Insert)
        return;
    for (const auto &[field, value] : values)
        q->SetFieldValue(field, value);
    setNumberRegeneration(AutoNumber);
    showPath();
    focusNumber();
}

bool TEditArchivesForm::setRange(const QString &typeCode)
{
    TKXQuery *q = query();
    if (!q || !Numbering::SetArchiveRange(*q, Numbering::ScopeFromValue(TypeDigits), typeCode)) {
        ShowInfo(QStringLiteral("错误的档案类别"));
        return false;
    }
    QuerySetup::RenewStamps(*q);
    return true;
}

void TEditArchivesForm::setNumberRegeneration(bool regenerate)
{
    TKXQuery *q = query();
    TCheckDataArray checks = q->CheckData();
    for (TCheckData &check : checks) {
        if (check.TriggerField.compare(kNumber, Qt::CaseInsensitive) == 0)
            check.NoRegenerate = !regenerate;
    }
    q->SetCheckData(checks);
}

void TEditArchivesForm::showPath()
{
    const TKXQuery *q = query();
    const QString code = q && q->IsActive() ? q->FieldText(kTypeId) : QString();
    Label_Path->setText(ArchiveTypePath(code.isEmpty() ? TypeCode : code));
}

void TEditArchivesForm::followState()
{
    const bool editing = DS->IsEditing();
    Button_Type->setEnabled(editing);
    Button_Copy->setEnabled(Button_add->isEnabled());
}

void TEditArchivesForm::focusNumber()
{
    if (QWidget *number = NumberEdit(); number && DS->IsEditing())
        number->setFocus(Qt::OtherFocusReason);
}

bool TEditArchivesForm::pickCategory(QString *code, QString *name)
{
    if (!TypePicker)
        TypePicker = new TSelectArchivesTypeEditForm(this);
    TypePicker->SetRoot(RootCode, RootName);
    if (ExecModal(TypePicker) != QDialog::Accepted)
        return false;
    *code = TypePicker->SelectedCode();
    *name = TypePicker->SelectedName();
    return true;
}
