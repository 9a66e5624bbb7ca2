#pragma once
// What the record editors share: one record at a time in inputs laid out from a category's field
// definitions, on the caller's query; a new record is started, edited, copied and saved through
// that query with its generated number, and an edited record keeps its number. The archive and
// the item editor derive from it and add what their records need.
#include "fields/FieldDefinitionLogic.h"
#include "framework/KXBasePopEditShowFormUnit.h"

class QPushButton;
class TRecordFieldArea;

class TRecordEditForm : public TKXBasePopEditShowForm {
    Q_OBJECT
public:
    enum class TStartMode { Browse, Add, Edit };

    // ---- what the caller hands over before showing the window ----
    TFieldDefinitions Definitions; // of the first-level category, in FIELD_ORDER order
    QString RootCode;              // the first-level category: its pick lists
    QString NumberTitle;
    bool AutoNumber = false;
    TStartMode StartMode = TStartMode::Browse;

    TRecordFieldArea *FieldArea;
    QPushButton *Button_Copy;

    void Button_addClick() override;
    void button_editClick() override;
    void button_saveClick() override;
    void Button_CopyClick();

    // The input of the record's number (slot 1).
    QWidget *NumberEdit() const;

protected:
    // detail: the item columns (prefix DETAIL_).
    TRecordEditForm(bool detail, QWidget *owner);

    void showEvent(QShowEvent *event) override;
    TKXQuery *query() const { return DataSet(); }
    static int ButtonBarHeight();

    enum class TStart { Add, Edit, Copy };
    // Before a record is started or edited: false refuses (the message was shown).
    virtual bool BeforeStart(TStart start) { Q_UNUSED(start); return true; }
    // A new record was started by the add command.
    virtual void AfterAppend() {}
    // The columns a copy does not take from its source.
    virtual QStringList CopySkips() const = 0;
    // After the number was found present: what else a save needs (message shown, focus set).
    virtual bool CheckOthers() { return true; }
    // The record shown changed (started, copied).
    virtual void RecordShown() {}
    // After every change of state.
    virtual void FollowState();

    void focusNumber();

private:
    void setNumberRegeneration(bool regenerate);
    bool m_detail;
};
