#pragma once
// The pick-list window of a text column entered by list: the category's values, kept up to date
// here (add, edit, delete) and chosen with "确定[F3]". Caption: title + "数据选择编辑窗口".
#include "fields/PickListLogic.h"
#include "framework/KXAppPopFormUnit.h"

class QLabel;
class TKXDBEdit;

class TSelectNewEditForm : public TKXAppPopForm {
    Q_OBJECT
public:
    TSelectNewEditForm(const TPickList &list, const QString &title, const QString &rootCode,
                       QWidget *owner = nullptr);

    // Shows the list of an archive or item text column for a first-level category; true with the
    // chosen value, false when the window was closed without one or the column has no list.
    static bool Select(QWidget *owner, const QString &column, const QString &title, const QString &rootCode,
                       QString *value);

    QLabel *Label1;
    TKXDBEdit *KXDBEdit1;

    // The value of the current row.
    QString Value() const;

    void button_addClick() override;
    void button_saveClick() override;

protected:
    bool FormCloseQuery() override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Browsing or editing: what the window shows around the input edit.
    virtual void StateChanged(bool browsing);

    TPickList m_list;
    QString m_title;
    QString m_rootCode;
};
