#pragma once
// The first-level categories as a flat list, for windows that work inside one of them.
#include "catalogue/SelectTypeBaseFormUnit.h"

class TSelectArchivesTypeRootForm : public TSelectTypeBaseForm {
    Q_OBJECT
public:
    explicit TSelectArchivesTypeRootForm(QWidget *parent = nullptr);
    // Position of the chosen category in the list, from 0; -1 before a choice.
    int SelectedIndex() const { return m_index; }

public slots:
    // A choice is required; only an empty list lets the window close without one.
    void reject() override;
    void accept() override;

private:
    int m_index = -1;
};
