/*
 * Item editor: a TRecordEditForm in item mode with the field area as its body. New rows take
 * ArchiveKey, copies skip key, number and stamps, printing is off, and deletion goes through
 * ArchiveCascade.
 */
#include "records/EditArchivesDetailFormUnit.h"

#include "data/SessionUnit.h"
#include "records/ArchiveCascadeLogic.h"
#include "records/RecordFieldAreaUnit.h"

#include <QPushButton>
#include <QVBoxLayout>

TEditArchivesDetailForm::TEditArchivesDetailForm(QWidget *owner) : TRecordEditForm(true, owner)
{
    setObjectName(QStringLiteral("EditArchivesDetailForm"));
    setWindowTitle(DetailName + QStringLiteral("录入编辑窗口"));
    NumberTitle = QStringLiteral("资料编号");
    Body->addWidget(FieldArea);
    Button_Copy->setText(DetailName + QStringLiteral("复制"));
    // Items print with their archive, from the items window.
    DS->Button_Print = nullptr;
    button_print->setEnabled(false);
    // The fixed height is the field area plus the button bar.
    setFixedSize(RecordLayout::kAreaWidth, RecordLayout::kAreaHeight + ButtonBarHeight());
}

// Runs on each appended row, so every new item belongs to ArchiveKey as it stands at that moment.
void TEditArchivesDetailForm::AfterAppend() { query()->SetFieldText(QStringLiteral("ARCHIVE_RECORD_ID"), ArchiveKey); }

QStringList TEditArchivesDetailForm::CopySkips() const
{
    // The copy keeps its new key and number, and gets its own stamps.
    return {QStringLiteral("DETAIL_RECORD_ID"), QStringLiteral("DETAIL_ARCHIVE_ID"), QStringLiteral("CREATE_NAME"),
            QStringLiteral("CREATE_DATE"), QStringLiteral("EDIT_NAME"), QStringLiteral("EDIT_DATE")};
}

// Deletion goes through ArchiveCascade's item deletion, not through the base editor.
void TEditArchivesDetailForm::button_deleteClick()
{
    if (TKXQuery *q = query())
        ArchiveCascade::DeleteCurrentItem(*q);
}
