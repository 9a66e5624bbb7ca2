#pragma once
// The pick-list window of a list that belongs to no category (the borrowers): as the category
// lists, plus a search edit that narrows the list while browsing.
#include "fields/SelectNewEditFormUnit.h"

class TKXEdit;

class TSelectEditForm : public TSelectNewEditForm {
    Q_OBJECT
public:
    TSelectEditForm(const TPickList &list, const QString &title, QWidget *owner = nullptr);

    // Shows the borrower list; true with the chosen value.
    static bool SelectLendName(QWidget *owner, QString *value);

    TKXEdit *KXEdit1 = nullptr;        // search text
    QPushButton *Button_All = nullptr; // "全部数据"

    // Enter in the search edit: the values containing the text.
    void KXEdit1Search();
    void Button_AllClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void StateChanged(bool browsing) override;

private:
    void reopen(const QString &sql);
};
