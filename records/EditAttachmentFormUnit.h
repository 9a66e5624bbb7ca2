#pragma once
// The editors of one attachment row, on the list window's query: its title (the name of the
// file stored, chosen with the field's button), a note and its order. TEditArchivesFileForm
// ("档案电子文档保存窗口") keeps files, TEditArchivePictureForm ("档案图片保存窗口") pictures.
#include "framework/KXBasePopEditShowFormUnit.h"
#include "records/AttachmentLogic.h"

class QLabel;
class TKXDBComboEdit;
class TKXDBEdit;

class TEditAttachmentForm : public TKXBasePopEditShowForm {
    Q_OBJECT
public:
    enum class TStartMode { Browse, Add, Edit };
    TStartMode StartMode = TStartMode::Browse;

    TKXDBComboEdit *KXDBComboEdit1; // the title
    TKXDBEdit *KXDBEdit2;           // NOTE
    TKXDBEdit *KXDBEdit3;           // the order

    void button_saveClick() override;
    void button_deleteClick() override;
    // The title's button: while the row is added or edited, a file is chosen and stored as its
    // content; else its content is exported or opened.
    void KXDBComboEdit1ButtonClick();

protected:
    TEditAttachmentForm(const TAttachmentKind &kind, const char *name, const QString &caption, QWidget *owner);
    void showEvent(QShowEvent *event) override;

private:
    // The chosen file stored for the row being added or edited; false when nothing was stored.
    bool storeChosenFile();
    void focusTitle();

    TAttachmentKind m_kind;
};

class TEditArchivesFileForm : public TEditAttachmentForm {
    Q_OBJECT
public:
    // owner: whose files, an archive's or an item's.
    TEditArchivesFileForm(TAttachmentOwner owner, QWidget *parent = nullptr);
};

class TEditArchivePictureForm : public TEditAttachmentForm {
    Q_OBJECT
public:
    TEditArchivePictureForm(TAttachmentOwner owner, QWidget *parent = nullptr);
};
