#pragma once
// "档案资料录入编辑窗口": one archive at a time in inputs laid out from the category's field
// definitions, on the register's query. Adds, edits, copies and refiles archives; the number
// serial and the duplicate checks follow the numbering scope of the archive's category.
#include "framework/KXBasePopEditShowFormUnit.h"
#include "fields/FieldDefinitionLogic.h"

#include <QPointer>

class QLabel;
class QPushButton;
class TRecordFieldArea;
class TSelectArchivesTypeEditForm;

class TEditArchivesForm : public TKXBasePopEditShowForm {
    Q_OBJECT
public:
    enum class TStartMode { Browse, Add, Edit };

    explicit TEditArchivesForm(QWidget *owner = nullptr);

    // ---- what the caller hands over before showing the window ----
    TFieldDefinitions Definitions; // of the first-level category, in FIELD_ORDER order
    QString TypeCode;              // the category selected by the caller (may be the root "G001")
    QString TypeName;
    QString RootCode;              // its first-level category
    QString RootName;
    QString NumberTitle = QStringLiteral("档案编号");
    QString NameTitle = QStringLiteral("档案名称");
    bool AutoNumber = false;
    TStartMode StartMode = TStartMode::Browse;
    // The caller's picker, kept between calls; the window makes its own when none is given.
    QPointer<TSelectArchivesTypeEditForm> TypePicker;

    QWidget *Panel_Path;
    QLabel *Label_Path;
    TRecordFieldArea *FieldArea;
    QPushButton *Button_Type; // "档案类别选择"
    QPushButton *Button_Copy; // "档案资料复制"

    void Button_addClick() override;
    void button_editClick() override;
    void button_deleteClick() override;
    void button_saveClick() override;
    // "打印[F11]": the archive shown, through the category's report templates.
    void button_printClick() override;
    void Button_TypeClick();
    void Button_CopyClick();

    // The input of the archive number (slot 1).
    QWidget *NumberEdit() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    TKXQuery *query() const { return DataSet(); }
    // The number serial and the checks narrowed to the category's scope, the stamps renewed;
    // false (with the message) for an empty code.
    bool setRange(const QString &typeCode);
    void setNumberRegeneration(bool regenerate);
    // The current archive's category, or the handed-over one when it has none.
    void showPath();
    void followState();
    void focusNumber();
    // The category picker below the first-level category; true with a choice.
    bool pickCategory(QString *code, QString *name);
};
