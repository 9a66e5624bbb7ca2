/*
 * Edits the organisation's single row of SYS_COMPANY_TABLE through the inherited Query, shown in a
 * grid with five field edits below it. The constructor gives Query its update, insert and delete
 * SQL, its field descriptions, a duplicate check on COMPANY_ID and a counter that fills COMPANY_ID
 * on insert. showEvent renews the stamps and opens the query. queryBeforeInsert refuses a second
 * row. button_saveClick publishes the saved name through CompanyName and CompanyNameChanged.
 */
#include "app/CompanyFormUnit.h"

#include "controls/KXDBEditUnit.h"
#include "controls/KXDataSourceUnit.h"
#include "controls/KXNDBGridUnit.h"
#include "data/EngineUnit.h"
#include "data/KXFun.h"
#include "data/KXQueryTypes.h"
#include "data/QuerySetupUnit.h"
#include "data/SessionUnit.h"

#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

TCompanyForm::TCompanyForm(QWidget *owner) : TKXDForm(owner)
{
    setObjectName(QStringLiteral("CompanyForm"));
    setWindowTitle(QStringLiteral("单位资料编辑窗口"));
    SetRightsKey(QStringLiteral("档案管理"), QStringLiteral("单位名称录入编辑"));

    Query->SetDatabaseName(kDatabaseName);
    Query->SetTableName(QStringLiteral("SYS_COMPANY_TABLE"));
    // Update and delete find the row by the old ID and the old name together, so a row whose name
    // was changed on screen is still matched by the values it was loaded with. Inserts fill the
    // CREATE_ columns and updates fill the EDIT_ columns.
    Query->SetUpdateSql(
        QStringLiteral("update SYS_COMPANY_TABLE set COMPANY_ID = :COMPANY_ID, COMPANY_NAME = :COMPANY_NAME, "
                       "COMPANY_ADDRESS = :COMPANY_ADDRESS, COMPANY_POSTCODE = :COMPANY_POSTCODE, COMPANY_PHONE = "
                       ":COMPANY_PHONE, NOTE = :NOTE, EDIT_NAME = :EDIT_NAME, EDIT_DATE = :EDIT_DATE\n"
                       "where COMPANY_ID = :OLD_COMPANY_ID and COMPANY_NAME = :OLD_COMPANY_NAME"),
        QStringLiteral("insert into SYS_COMPANY_TABLE (COMPANY_ID, COMPANY_NAME, COMPANY_ADDRESS, COMPANY_POSTCODE, "
                       "COMPANY_PHONE, NOTE, CREATE_NAME, CREATE_DATE) values (:COMPANY_ID, :COMPANY_NAME, "
                       ":COMPANY_ADDRESS, :COMPANY_POSTCODE, :COMPANY_PHONE, :NOTE, :CREATE_NAME, :CREATE_DATE)"),
        QStringLiteral("delete from SYS_COMPANY_TABLE\nwhere COMPANY_ID = :OLD_COMPANY_ID and COMPANY_NAME = "
                       ":OLD_COMPANY_NAME"));
    // The control is named by text, so it must match the object name KXDBEdit1 is given below.
    Query->ActiveControl = QStringLiteral("KXDBEdit1");

    auto *layout = new QVBoxLayout(Panel1);
    DBGrid1 = new TKXNDBGrid(Panel1);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    layout->addWidget(DBGrid1, 1);
    auto *form = new QFormLayout;
    // The lambda captures the shared form layout, and AddFieldEdit is given Panel1 and the data
    // source DS. Each call then only names the widget, the field, the label and the maximum
    // length.
    auto edit = [this, form](const char *name, const char *fieldName, const QString &label, int maxLength) {
        return AddFieldEdit(form, Panel1, DS, name, QLatin1StringView(fieldName), label, maxLength);
    };
    KXDBEdit1 = edit("KXDBEdit1", "COMPANY_NAME", QStringLiteral("单位名称"), 40);
    KXDBEdit2 = edit("KXDBEdit2", "COMPANY_ADDRESS", QStringLiteral("单位地址"), 50);
    KXDBEdit3 = edit("KXDBEdit3", "COMPANY_POSTCODE", QStringLiteral("邮编"), 10);
    KXDBEdit4 = edit("KXDBEdit4", "COMPANY_PHONE", QStringLiteral("电话"), 20);
    KXDBEdit5 = edit("KXDBEdit5", "NOTE", QStringLiteral("备注"), 40);
    layout->addLayout(form);

    using namespace QuerySetup;
    // COMPANY_ID is hidden from the grid because the Counter insert data fills it, not the user.
    TFieldsData id = Field(QStringLiteral("COMPANY_ID"), QStringLiteral("单位编号"), QStringLiteral("C"), true);
    id.Visible = false;
    TFieldsData name = Field(QStringLiteral("COMPANY_NAME"), QStringLiteral("单位名称"), QStringLiteral("C"), true);
    name.EditorKind = QStringLiteral("T");
    name.Control = KXDBEdit1;
    // The grid takes its column descriptions from this same array, so its columns follow this
    // order, with the stamp fields last.
    const TFieldsDataArray fields = TFieldsDataArray{id,
                                                     name,
                                                     Field(QStringLiteral("COMPANY_ADDRESS"), QStringLiteral("单位地址")),
                                                     Field(QStringLiteral("COMPANY_POSTCODE"), QStringLiteral("邮编")),
                                                     Field(QStringLiteral("COMPANY_PHONE"), QStringLiteral("电话")),
                                                     Field(QStringLiteral("NOTE"), QStringLiteral("备注"))}
                                    + StampFields();
    Query->SetFieldsData(fields);
    // An insert whose COMPANY_ID already exists in the table is refused with the message "单位重复".
    Query->SetCheckData({Duplicate(QStringLiteral("SYS_COMPANY_TABLE"), QStringLiteral("COMPANY_ID"),
                                   QStringLiteral("单位重复"))});
    Query->SetInsertData(TInsertDataArray{Counter(QStringLiteral("COMPANY_ID"), QStringLiteral("单位编号"),
                                                  QStringLiteral("C"), 6)}
                         + CreateStamps());
    // The handler's return value decides whether the insert goes ahead.
    Query->Handlers.BeforeInsert = [this] { return queryBeforeInsert(); };

    DBGrid1->SetColumnDescription(fields);
    DBGrid1->SetDataSet(Query);
    resize(640, 420);
}

void TCompanyForm::showEvent(QShowEvent *event)
{
    TKXDForm::showEvent(event);
    // The stamps are those of the user and day the window was opened on.
    QuerySetup::RenewStamps(*Query);
    // The query is opened only on the first show. Later shows keep the open data set and its
    // current row.
    if (!Query->IsActive())
        Query->OpenQuery();
}

bool TCompanyForm::queryBeforeInsert()
{
    // With one company row loaded, RecordCount is 1, so Insert shows "单位名称只能有一个" and is cancelled.
    // Only an empty table accepts an insert.
    if (Query->RecordCount() > 0) {
        ShowInfo(QStringLiteral("单位名称只能有一个"));
        return false;
    }
    return true;
}

void TCompanyForm::button_saveClick()
{
    TKXDForm::button_saveClick();
    // If the query is still in edit mode after the base save, the name is not published. Only a
    // save that leaves editing updates CompanyName.
    if (Query->IsEditing())
        return;
    // The name is read from the current row of Query.
    CompanyName = Query->FieldText(QStringLiteral("COMPANY_NAME"));
    emit CompanyNameChanged();
}
