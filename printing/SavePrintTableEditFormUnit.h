#pragma once
// "报表模板资料录入编辑窗口": the templates of the designer's list to open one from; titles are
// changed here, and a template deleted here goes with its content.
#include "framework/KXAppPopFormUnit.h"
#include "printing/PrintTablesLogic.h"

class QPushButton;
class TKXDBEdit;

class TSavePrintTableEditForm : public TKXAppPopForm {
    Q_OBJECT
public:
    TSavePrintTableEditForm(const QString &index, const QString &type, const TTemplateStorage &storage,
                            QWidget *owner = nullptr);

    TKXDBEdit *KXDBEdit1;
    QPushButton *button_all; // "全部数据"

    // The current row.
    TPrintTemplateRow Current() const;

    void button_deleteClick() override;
    void button_allClick();

protected:
    bool FormCloseQuery() override;

private:
    void open(bool allTypes);

    QString m_index;
    QString m_type;
    TTemplateStorage m_storage;
};
