#pragma once
// "档案资料录入编辑窗口": one archive at a time in inputs laid out from the category's field
// definitions, on the register's query. Adds, edits, copies and refiles archives; the number
// serial and the duplicate checks follow the numbering scope of the archive's category.
#include "records/RecordEditFormUnit.h"

#include <QPointer>

class QLabel;
class TSelectArchivesTypeEditForm;

class TEditArchivesForm : public TRecordEditForm {
    Q_OBJECT
public:
    explicit TEditArchivesForm(QWidget *owner = nullptr);

    // ---- handed over besides those of every record editor ----
    QString TypeCode; // the category selected by the caller (may be the root "G001")
    QString TypeName;
    QString RootName;
    QString NameTitle = QStringLiteral("档案名称");
    // The caller's picker, kept between calls; the window makes its own when none is given.
    QPointer<TSelectArchivesTypeEditForm> TypePicker;

    QWidget *Panel_Path;
    QLabel *Label_Path;
    QPushButton *Button_Type; // "档案类别选择"

    void button_deleteClick() override;
    // "打印[F11]": the archive shown, through the category's report templates.
    void button_printClick() override;
    void Button_TypeClick();

protected:
    void showEvent(QShowEvent *event) override;
    bool BeforeStart(TStart start) override;
    void AfterAppend() override;
    QStringList CopySkips() const override;
    bool CheckOthers() override;
    void RecordShown() override { showPath(); }
    void FollowState() override;

private:
    // The number serial and the checks narrowed to the category's scope, the stamps renewed;
    // false (with the message) for an empty code.
    bool setRange(const QString &typeCode);
    // The current archive's category, or the handed-over one when it has none.
    void showPath();
    // The category picker below the first-level category; true with a choice.
    bool pickCategory(QString *code, QString *name);
};
