#pragma once
// Sits between a TKXQuery and the window's controls: on every state change it switches the
// window's input controls between browsing and editing (by class and tag), enables the buttons
// for the state and applies the user's rights to them.
#include "data/KXQueryUnit.h"

#include <QObject>
#include <QPointer>

class QWidget;

// A record window's buttons by role; null where the window has none.
struct TRecordButtons {
    QObject *Add = nullptr, *Edit = nullptr, *Delete = nullptr, *Save = nullptr, *Cancel = nullptr,
            *Find = nullptr, *Print = nullptr, *Check = nullptr, *Close = nullptr, *First = nullptr,
            *Prior = nullptr, *Next = nullptr, *Last = nullptr;
};

class TKXDataSource : public QObject {
    Q_OBJECT
public:
    // owner: the window whose controls follow the state.
    explicit TKXDataSource(QWidget *owner);

    QWidget *owner() const { return m_owner; }
    TKXQuery *DataSet() const { return m_dataSet; }
    void SetDataSet(TKXQuery *query);
    // Insert or edit state.
    bool IsEditing() const { return m_dataSet && m_dataSet->IsEditing(); }

    // Colours as 0xRRGGBB.
    int BrowseColor;
    int EditColor;
    int ColorOnFocus;
    // Recolour and re-enable on state changes.
    bool ActiveColor = true;

    // Tool buttons and push buttons (QAbstractButton or QAction; any may be unset).
    QPointer<QObject> ButtonNew, ButtonAdd, ButtonEdit, ButtonPrint, ButtonCheck, ButtonDelete, ButtonCancel,
        ButtonSave, ButtonFind, ButtonPrior, ButtonNext, ButtonFirst, ButtonLast, ButtonOther;
    QPointer<QObject> Button_Add, Button_New, Button_Edit, Button_Delete, Button_Find, Button_Print, Button_Check,
        Button_Save, Button_Cancel, Button_Close, Button_Prior, Button_Next, Button_First, Button_Last;
    QPointer<QObject> SpeedButton1, SpeedButton2, SpeedButton3, SpeedButton4, SpeedButton5;

    bool RightAdd = true;
    bool RightEdit = true;
    bool RightPrint = true;
    bool RightCheck = true;
    bool RightDelete = true;

    // Hands a window's record buttons over in one call (the Button_ slots) and applies the state.
    void SetRecordButtons(const TRecordButtons &buttons);
    // Applies the rules for the current state now (the base windows do this once after set-up).
    void ApplyState();

signals:
    void dataSetChanged();
    // After the controls and buttons were switched; the window's own handling connects here.
    void stateChanged(TKXQuery::State state);

private:
    void onStateChanged(TKXQuery::State state);
    void applyControls(bool browse);
    void applyButtons(bool browse);

    QWidget *m_owner;
    QPointer<TKXQuery> m_dataSet;
    QMetaObject::Connection m_connection;
};
