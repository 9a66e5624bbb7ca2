/*
 * Editor of one attachment row: title, note and order on DS, with the kind fixed by its two
 * subclasses. While editing, the ellipsis button stores a chosen file as the row's content. While
 * browsing, it hands the row to AttachmentCommands::Choose. Storing asks before replacing, checks
 * the name, posts a new row first so its key names the content, and removes that row again if
 * storing fails. The title is set only after the content is stored. Saving refuses an empty title.
 */
#include "records/EditAttachmentFormUnit.h"

#include "controls/KXComboEditUnit.h"
#include "controls/KXDBEditUnit.h"
#include "controls/KXDataSourceUnit.h"
#include "controls/ProgressScopeUnit.h"
#include "data/KXFun.h"
#include "data/UiSeam.h"
#include "records/ArchiveCascadeLogic.h"
#include "records/AttachmentCommandsUnit.h"

#include <QFormLayout>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QVBoxLayout>

TEditAttachmentForm::TEditAttachmentForm(const TAttachmentKind &kind, const char *name, const QString &caption,
                                         QWidget *owner)
    : TKXBasePopEditShowForm(owner), m_kind(kind)
{
    setObjectName(QLatin1StringView(name));
    setWindowTitle(caption);
    auto *form = new QFormLayout;
    Body->addLayout(form);
    KXDBComboEdit1 = new TKXDBComboEdit(this);
    KXDBComboEdit1->setObjectName(QStringLiteral("KXDBComboEdit1"));
    KXDBComboEdit1->setGlyphKind(gkEllipsis);
    KXDBComboEdit1->setButtonHint(QStringLiteral("电子文件选择"));
    // The title names the file stored: it changes only with the file.
    KXDBComboEdit1->setDirectInput(false);
    KXDBComboEdit1->SetDataSource(DS);
    KXDBComboEdit1->SetDataField(kind.TitleColumn());
    form->addRow(kind.IsPicture() ? QStringLiteral("图片名称") : QStringLiteral("文件名称"), KXDBComboEdit1);
    KXDBEdit2 = AddFieldEdit(form, this, DS, "KXDBEdit2", QStringLiteral("NOTE"), QStringLiteral("备注"));
    KXDBEdit3 = AddFieldEdit(form, this, DS, "KXDBEdit3", kind.OrderColumn(), QStringLiteral("序号"));
    KXDBEdit3->setEditType(etInteger);
    connect(KXDBComboEdit1, &TKXDBComboEdit::OnButtonClick, this, &TEditAttachmentForm::KXDBComboEdit1ButtonClick);
    // The button serves while browsing too (export and open).
    connect(DS, &TKXDataSource::stateChanged, KXDBComboEdit1, [this] { KXDBComboEdit1->setButtonEnabled(true); });
    // Attachments are not printed.
    DS->Button_Print = nullptr;
    button_print->setEnabled(false);
    setMinimumWidth(640);
}

void TEditAttachmentForm::showEvent(QShowEvent *event)
{
    TKXBasePopEditShowForm::showEvent(event);
    if (event->spontaneous())
        return;
    KXDBComboEdit1->setButtonEnabled(true);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center().x() - width() / 2, 50);
    // StartMode opens the window straight into adding or editing, and the title then takes the
    // focus.
    if (StartMode == TStartMode::Add)
        Button_addClick();
    else if (StartMode == TStartMode::Edit)
        button_editClick();
    focusTitle();
}

void TEditAttachmentForm::focusTitle()
{
    if (DS->IsEditing())
        KXDBComboEdit1->setFocus(Qt::OtherFocusReason);
}

void TEditAttachmentForm::button_saveClick()
{
    TKXQuery *q = DataSet();
    if (!q || !q->IsEditing())
        return;
    ButtonPanel->setFocus(Qt::OtherFocusReason);
    // The message names files in both editors.
    if (q->FieldText(m_kind.TitleColumn()).trimmed().isEmpty()) {
        ShowInfo(QStringLiteral("必须选择要保存的电子文档"));
        focusTitle();
        return;
    }
    TKXBasePopEditShowForm::button_saveClick();
}

void TEditAttachmentForm::button_deleteClick()
{
    if (TKXQuery *q = DataSet())
        ArchiveCascade::DeleteCurrentAttachment(*q, m_kind);
}

void TEditAttachmentForm::KXDBComboEdit1ButtonClick()
{
    TKXQuery *q = DataSet();
    if (!q || !q->IsActive())
        return;
    // While browsing the row goes to Choose. While editing a file is stored instead.
    if (!q->IsEditing()) {
        AttachmentCommands::Choose(this, m_kind, q, true);
        return;
    }
    // The row must be saved now: its content already is.
    if (storeChosenFile())
        button_cancel->setEnabled(false);
}

bool TEditAttachmentForm::storeChosenFile()
{
    TKXQuery *q = DataSet();
    const QString title = q->FieldText(m_kind.TitleColumn()).trimmed();
    // An existing title means content will be replaced, so the user confirms first. Answering no
    // changes nothing.
    if (!title.isEmpty() && !AskYesNo(Attachment::ReplaceQuestion(m_kind, title)))
        return false;
    // Pictures are limited to BMP, JPG and JPEG in the dialog. Files have no filter.
    const QString path = Ui().chooseOpenFile(QString(), QString(),
                                             m_kind.IsPicture() ? QStringLiteral("BMP JPG JPEG|*.BMP;*.JPG;*.JPEG")
                                                                : QString());
    // A cancelled dialog returns an empty path.
    if (path.isEmpty())
        return false;
    const QString chosen = Attachment::TitleOf(path);
    if (chosen.isEmpty()) {
        ShowInfo(Attachment::NothingChosen(m_kind));
        return false;
    }
    // The dialog filter can be bypassed, so the chosen name's extension is checked again.
    if (m_kind.IsPicture() && !Attachment::IsPictureName(chosen)) {
        ShowInfo(QStringLiteral("图片格式必须是: BMP 、JPG 或 JPEG 格式"));
        return false;
    }

    // A new row is stored first, so that its key names the content; it goes again if the content
    // cannot be stored.
    const bool isNew = q->state() == TKXQuery::State::Insert;
    if (isNew) {
        // BatchMode is on only around this post and is switched off whatever the result.
        q->BatchMode = true;
        const bool posted = q->SaveRecord();
        q->BatchMode = false;
        if (!posted) {
            ShowError(m_kind.IsPicture() ? QStringLiteral("图片文件保存过程发生错误")
                                         : QStringLiteral("电子文档保存过程发生错误"));
            return false;
        }
        // The posted row goes back into editing so that the title can be written after storing.
        if (!q->EditRecord())
            return false;
    }
    Attachment::TResult stored;
    {
        TProgressScope progress(QStringLiteral("正在保存....."));
        // The progress scope closes before the result is handled.
        stored = Attachment::Store(m_kind, path, q->FieldText(m_kind.KeyColumn()), progress);
    }
    if (!stored.Ok) {
        // A row posted just now is cancelled and deleted without asking, so no row remains without
        // content. An existing row keeps its old content, because Store changes nothing when it
        // fails.
        if (isNew) {
            q->CancelRecord();
            q->NoDeleteConfirm = true;
            q->DeleteRecord();
        }
        AttachmentCommands::Show(stored);
        return false;
    }
    q->SetFieldText(m_kind.TitleColumn(), chosen);
    return true;
}

TEditArchivesFileForm::TEditArchivesFileForm(TAttachmentOwner owner, QWidget *parent)
    : TEditAttachmentForm({owner, TAttachmentType::File}, "EditArchivesFileForm", QStringLiteral("档案电子文档保存窗口"),
                          parent)
{
}

TEditArchivePictureForm::TEditArchivePictureForm(TAttachmentOwner owner, QWidget *parent)
    : TEditAttachmentForm({owner, TAttachmentType::Picture}, "EditArchivePictureForm",
                          QStringLiteral("档案图片保存窗口"), parent)
{
}
