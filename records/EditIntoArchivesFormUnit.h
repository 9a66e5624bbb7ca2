#pragma once
// "档案资料录入编辑窗口" on the filing intake: the archive editor's layout and add, edit and
// category commands on intake rows, without the copy command, with "审核[F3]", which files the
// current row into the register.
#include "records/EditArchivesFormUnit.h"
#include "records/IntoArchiveLogic.h"

#include <functional>

class TEditIntoArchivesForm : public TEditArchivesForm {
    Q_OBJECT
public:
    explicit TEditIntoArchivesForm(QWidget *owner = nullptr);

    // The register opened for appending (the intake window's), which the verified row goes into.
    TKXQuery *QyInto = nullptr;
    // Tells the outcome of a verify (the intake window's report).
    std::function<void(const IntoArchive::TVerifyResult &)> Verified;

    // Intake rows have nothing hanging on them.
    void button_deleteClick() override;
    // "审核[F3]".
    void button_okClick() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void followAddButton();
};
