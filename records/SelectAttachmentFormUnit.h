#pragma once
// The lists of attached files and pictures of an archive or an item: the rows of the owner
// under the cursor of the opening window, added and replaced in the editors, deleted with their
// content, opened or saved elsewhere; the walk buttons move the owner's list. The four windows
// are one design and differ in their table and texts.
#include "data/RecordMasterUnit.h"
#include "framework/KXAppPopFormUnit.h"
#include "records/AttachmentLogic.h"
#include "records/EditAttachmentFormUnit.h"

class QLabel;

class TSelectAttachmentForm : public TKXAppPopForm {
    Q_OBJECT
public:
    // ---- what the opening window hands over before showing this one ----
    TRecordMaster Master; // the owner: an archive or an item
    QString NumberTitle;
    QString NameTitle;
    QString SelectKey; // the row first selected, by its record key (none: the first row)
    // Whether the user may add, change and delete attachments.
    void SetAddRight(bool add);

    QLabel *Label1; // the owner's number and name

    const TAttachmentKind &Kind() const { return m_kind; }

    void button_addClick() override;
    void button_editClick() override;
    void button_deleteClick() override;
    // "浏览电子文档" / "浏览图片", and a double click: export or open the row's content.
    void button_findClick() override;

protected:
    TSelectAttachmentForm(const TAttachmentKind &kind, const char *name, const QString &caption, QWidget *owner);
    void showEvent(QShowEvent *event) override;

private:
    // The owner's rows, read again.
    void loadRows();
    void openEditor(TEditAttachmentForm::TStartMode mode);

    TAttachmentKind m_kind;
};

class TSelectArchivesMasterFileForm : public TSelectAttachmentForm {
    Q_OBJECT
public:
    explicit TSelectArchivesMasterFileForm(QWidget *owner = nullptr);
};

class TSelectArchivesDetailFileForm : public TSelectAttachmentForm {
    Q_OBJECT
public:
    explicit TSelectArchivesDetailFileForm(QWidget *owner = nullptr);
};

class TSelectArchiveMasterPictureForm : public TSelectAttachmentForm {
    Q_OBJECT
public:
    explicit TSelectArchiveMasterPictureForm(QWidget *owner = nullptr);
};

class TSelectArchiveDetailPictureForm : public TSelectAttachmentForm {
    Q_OBJECT
public:
    explicit TSelectArchiveDetailPictureForm(QWidget *owner = nullptr);
};

// Shows the files or pictures of master's current row modally.
struct TAttachmentRequest {
    TRecordMaster Master;
    QString NumberTitle;
    QString NameTitle;
    bool AddRight = false;
    int FixedHeight = 0; // 0: the window's own
    QString SelectKey = {}; // the row first selected
};
void ShowAttachments(QWidget *owner, const TAttachmentKind &kind, const TAttachmentRequest &request);
