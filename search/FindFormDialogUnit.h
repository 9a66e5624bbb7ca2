#pragma once
// The search dialog a list window keeps for its life. Its lines stay from one search to the next
// until the window gives it a new field list.
//
// Use from a window (the register, the lending query, the item query, …):
//     m_find = new TFindFormDialog(this);
//     m_find->Caption = "档案";
//     m_find->TableName = "KX_ARCHIVE_MASTER_TABLE";   // offers "全部数据"
//     m_find->PopupWindow = [this](QString &value, QString &id, const QString &field) {
//         PickList::Lookup(field, value, id, titleOf(field), m_topCode, SelectValue);
//     };
//     m_find->SetFields(fields);                         // again whenever the definitions change
//     ...
//     QString condition, description;
//     if (m_find->Search(&condition, &description)) {    // false: cancelled, keep the old one
//         m_searchCondition = condition;                 // "(…)", or empty for all rows
//         label = "查找条件：" + description;
//     }
#include "search/KXFindBaseFormUnit.h"

#include <QObject>
#include <QPointer>

class TKXFindForm;

class TFindFormDialog : public QObject, public TFindDialogProperties {
    Q_OBJECT
    // Set with the window's other controls when the user picks another input method.
    Q_PROPERTY(QString imeName MEMBER ImeName)
public:
    explicit TFindFormDialog(QWidget *owner);
    ~TFindFormDialog() override;

    // Any text offers "全部数据" (the windows give their table or statement).
    QString TableName;

    // Shows the form modally; true when it was closed with OK or "全部数据".
    bool Execute();
    // Stores the field list and drops every line; the field chooser is filled at the next showing.
    void SetFields(const TFieldsDataArray &fields);
    // Empties the choosers, the value controls and the lines.
    void Clear();
    // One SQL piece per line, the second and later ones beginning " and " or " or ".
    QStringList Conditions() const;
    // The readable lines joined without separator.
    QString Description() const;
    // True when "全部数据" closed the form.
    bool IsAllData() const;

    // Execute as the windows use it: false when cancelled; otherwise condition is
    // "(" + the pieces + ")" and description the readable text, both empty for all rows.
    bool Search(QString *condition, QString *description);

    TKXFindForm *Form() const;

private:
    QPointer<TKXFindForm> m_form;
};
