#pragma once
// The search form for a single condition: no list of lines.
#include "search/KXFindBaseFormUnit.h"

class TKXFindSimpleForm : public TKXFindBaseForm {
    Q_OBJECT
public:
    explicit TKXFindSimpleForm(QWidget *parent = nullptr);

    // The piece built by the last OK.
    QString Condition() const { return m_condition; }

    void SureButtonClick() override;

private:
    QString m_condition;
};
