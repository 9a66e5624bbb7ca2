#pragma once
// DetailName + "录入编辑窗口": one item of an archive at a time, in inputs laid out from the
// category's item definitions, on the items window's query. New items belong to the archive and
// are numbered within it.
#include "records/RecordEditFormUnit.h"

class TEditArchivesDetailForm : public TRecordEditForm {
    Q_OBJECT
public:
    explicit TEditArchivesDetailForm(QWidget *owner = nullptr);

    // The archive the items belong to.
    QString ArchiveKey;

    void button_deleteClick() override;

protected:
    void AfterAppend() override;
    QStringList CopySkips() const override;
};
