#pragma once
// The single-condition search dialog a window keeps for its life (the user list).
//
//     m_find = new TFindSimpleFormDialog(this);
//     m_find->SetFields(fields);
//     if (m_find->Execute())
//         sql = head + m_find->Condition() + order;   // e.g. "USE_ID =  '007'"
#include "search/KXFindBaseFormUnit.h"

#include <QObject>
#include <QPointer>

class TKXFindSimpleForm;

class TFindSimpleFormDialog : public QObject, public TFindDialogProperties {
    Q_OBJECT
    Q_PROPERTY(QString imeName MEMBER ImeName)
public:
    explicit TFindSimpleFormDialog(QWidget *owner);
    ~TFindSimpleFormDialog() override;

    // Shows the form modally; true when it was closed with OK. The field and relation of
    // FieldIndex and ConnectionIndex are chosen only while no field is chosen yet.
    bool Execute();
    // Stores the field list; the field chooser is filled at the next showing.
    void SetFields(const TFieldsDataArray &fields);
    // The condition piece of the last OK (no brackets).
    QString Condition() const;

    TKXFindSimpleForm *Form() const;

private:
    QPointer<TKXFindSimpleForm> m_form;
};
