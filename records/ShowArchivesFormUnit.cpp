/*
 * Shows one archive read only: each show made by the program loads the category's field
 * definitions and opens the master row whose record id is ArchiveKey. It then lays those
 * definitions out in FieldArea, which reads Query's row through DS. The caller sets ArchiveKey,
 * RootCode and CurrencyRight before showing it. The two attachment buttons work from Query's
 * current row, so they need a show that found the row.
 */
#include "records/ShowArchivesFormUnit.h"

#include "controls/KXDataSourceUnit.h"
#include "controls/ModalUnit.h"
#include "data/EngineUnit.h"
#include "data/KXFun.h"
#include "data/KXQueryUnit.h"
#include "records/ArchiveRegisterLogic.h"
#include "records/RecordFieldAreaUnit.h"
#include "records/RecordLayoutLogic.h"
#include "records/SelectAttachmentFormUnit.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

// DS is bound to Query here once, so the area applied at show time always reads whatever row Query
// holds.
TShowArchivesForm::TShowArchivesForm(QWidget *owner) : TKXBaseForm(owner)
{
    setObjectName(QStringLiteral("ShowArchivesForm"));
    setWindowTitle(QStringLiteral("档案资料显示窗口"));
    // Modal and freed by its caller.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setAttribute(Qt::WA_DeleteOnClose, false);
    Query = new TKXQuery(this);
    Query->setObjectName(QStringLiteral("Query"));
    DS = new TKXDataSource(this);
    DS->setObjectName(QStringLiteral("DS"));
    DS->SetDataSet(Query);

    auto *layout = new QVBoxLayout(this);
    FieldArea = new TRecordFieldArea(false, true, this);
    layout->addWidget(FieldArea);
    auto *buttons = new QHBoxLayout;
    QWidget *panel = NewButtonPanel(layout, buttons);
    buttons->addStretch();
    Button_File = NewCommandButton(panel, "Button_File", QStringLiteral("电子文档"), 0, [this] { Button_FileClick(); });
    Button_Picture =
        NewCommandButton(panel, "Button_Picture", QStringLiteral("图片资料"), 0, [this] { Button_PictureClick(); });
    button_close = NewCommandButton(panel, "button_close", QStringLiteral("关闭[F12]"), Qt::Key_F12,
                                    [this] { CloseWith(QDialog::Rejected); });
    // The width is the field area's layout width plus the layout's left and right margins, so the
    // area fits exactly.
    setFixedWidth(RecordLayout::kAreaWidth + layout->contentsMargins().left() + layout->contentsMargins().right());
}

void TShowArchivesForm::showEvent(QShowEvent *event)
{
    TKXBaseForm::showEvent(event);
    // Shows the window system makes on its own, such as a restore from minimized, are skipped.
    // Each show by the program reloads definitions and row, so a reused form picks up a new
    // ArchiveKey or RootCode.
    if (event->spontaneous())
        return;
    const TFieldDefinitions definitions = LoadFieldDefinitions(RootCode, false);
    m_numberTitle = ArchiveRegister::TitleOf(definitions, QStringLiteral("ARCHIVE_ID"), QStringLiteral("档案编号"));
    m_nameTitle = ArchiveRegister::TitleOf(definitions, QStringLiteral("ARCHIVE_NAME"), QStringLiteral("档案名称"));
    Query->SetTableName(ArchiveRegister::kMasterTable, false);
    Query->SetSql(QStringLiteral("SELECT  *  FROM  KX_ARCHIVE_MASTER_TABLE WHERE ARCHIVE_RECORD_ID = ")
                  + Engine::QuotedStr(ArchiveKey));
    // A failed open is reported but the layout is still applied; the attachment buttons then
    // report that there is no archive.
    if (!Query->OpenQuery())
        ShowInfo(QStringLiteral("数据库打开错误"));
    // RootCode must reach the area before Apply lays it out.
    FieldArea->RootCode = RootCode;
    FieldArea->Apply(RecordLayout::Compute(definitions, false), DS);
    Button_File->setEnabled(CurrencyRight);
    Button_Picture->setEnabled(CurrencyRight);
}

void TShowArchivesForm::openAttachments(bool pictures)
{
    if (!Query->IsActive() || Query->IsEmpty()) {
        ShowInfo(pictures ? QStringLiteral("没有档案资料,不能有档案图片资料") : QStringLiteral("没有档案资料,不能有档案电子文档"));
        return;
    }
    const TRecordMaster archive(Query, QStringLiteral("ARCHIVE_RECORD_ID"), QStringLiteral("ARCHIVE_ID"),
                                QStringLiteral("ARCHIVE_NAME"));
    // A view: what is attached is seen, not changed.
    WhileDisabled(pictures ? Button_Picture : Button_File, [&] {
        ShowAttachments(this, {TAttachmentOwner::Archive, pictures ? TAttachmentType::Picture : TAttachmentType::File},
                        {archive, m_numberTitle, m_nameTitle, false});
    });
}

// Both buttons share openAttachments; the flag picks the message, the attachment type and the
// button handed to WhileDisabled.
void TShowArchivesForm::Button_FileClick() { openAttachments(false); }
void TShowArchivesForm::Button_PictureClick() { openAttachments(true); }
