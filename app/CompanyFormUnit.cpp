#include "app/CompanyFormUnit.h"

#include "controls/KXDBEditUnit.h"
#include "controls/KXDataSourceUnit.h"
#include "controls/KXNDBGridUnit.h"
#include "data/EngineUnit.h"
#include "data/KXFun.h"
#include "data/KXQueryTypes.h"
#include "data/SessionUnit.h"

#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {
TFieldsData field(const char *name, const QString &label, bool required = false, const QString &editor = {},
                  bool visible = true)
{
    TFieldsData f;
    f.FieldName = QLatin1StringView(name);
    f.DisplayLabel = label;
    f.Required = required;
    f.EditorKind = editor;
    f.Visible = visible;
    return f;
}
} // namespace

TCompanyForm::TCompanyForm(QWidget *owner) : TKXDForm(owner)
{
    setObjectName(QStringLiteral("CompanyForm"));
    setWindowTitle(QStringLiteral("单位资料编辑窗口"));
    SetRightsKey(QStringLiteral("档案管理"), QStringLiteral("单位名称录入编辑"));

    Query->SetDatabaseName(kDatabaseName);
    Query->SetTableName(QStringLiteral("SYS_COMPANY_TABLE"));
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
    Query->ActiveControl = QStringLiteral("KXDBEdit1");

    auto *layout = new QVBoxLayout(Panel1);
    DBGrid1 = new TKXNDBGrid(Panel1);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    layout->addWidget(DBGrid1, 1);
    auto *form = new QFormLayout;
    auto edit = [this, form](const char *name, const char *fieldName, const QString &label, int maxLength) {
        return AddFieldEdit(form, Panel1, DS, name, QLatin1StringView(fieldName), label, maxLength);
    };
    KXDBEdit1 = edit("KXDBEdit1", "COMPANY_NAME", QStringLiteral("单位名称"), 40);
    KXDBEdit2 = edit("KXDBEdit2", "COMPANY_ADDRESS", QStringLiteral("单位地址"), 50);
    KXDBEdit3 = edit("KXDBEdit3", "COMPANY_POSTCODE", QStringLiteral("邮编"), 10);
    KXDBEdit4 = edit("KXDBEdit4", "COMPANY_PHONE", QStringLiteral("电话"), 20);
    KXDBEdit5 = edit("KXDBEdit5", "NOTE", QStringLiteral("备注"), 40);
    layout->addLayout(form);

    TFieldsDataArray fields{
        field("COMPANY_ID", QStringLiteral("单位编号"), true, {}, false),
        field("COMPANY_NAME", QStringLiteral("单位名称"), true, QStringLiteral("T")),
        field("COMPANY_ADDRESS", QStringLiteral("单位地址")),
        field("COMPANY_POSTCODE", QStringLiteral("邮编")),
        field("COMPANY_PHONE", QStringLiteral("电话")),
        field("NOTE", QStringLiteral("备注")),
        field("CREATE_NAME", QStringLiteral("建档人员")),
        field("CREATE_DATE", QStringLiteral("建档日期")),
        field("EDIT_NAME", QStringLiteral("修改人员")),
        field("EDIT_DATE", QStringLiteral("修改日期")),
    };
    fields[1].Control = KXDBEdit1;
    fields[7].CheckType = fields[9].CheckType = QStringLiteral("D");
    Query->SetFieldsData(fields);

    TCheckData duplicate;
    duplicate.Terms = {TCheckTerm{QStringLiteral("COMPANY_ID"), QStringLiteral("COMPANY_ID"), {}, {}, QStringLiteral("C")}};
    duplicate.Message = QStringLiteral("单位重复");
    duplicate.TriggerField = QStringLiteral("COMPANY_ID");
    duplicate.SqlHead = QStringLiteral("SELECT COMPANY_ID FROM SYS_COMPANY_TABLE WHERE ");
    duplicate.FailWhenFound = true;
    Query->SetCheckData({duplicate});

    TInsertData id;
    id.FieldName = QStringLiteral("COMPANY_ID");
    id.Caption = QStringLiteral("单位编号");
    id.Kind = QStringLiteral("C");
    id.Digits = 6;
    TInsertData creator;
    creator.FieldName = QStringLiteral("CREATE_NAME");
    creator.Caption = QStringLiteral("建档人员");
    creator.Kind = QStringLiteral("A");
    TInsertData created = creator;
    created.FieldName = QStringLiteral("CREATE_DATE");
    created.Caption = QStringLiteral("建档日期");
    Query->SetInsertData({id, creator, created});
    Query->Handlers.BeforeInsert = [this] { return queryBeforeInsert(); };

    DBGrid1->SetColumnDescription(fields);
    DBGrid1->SetDataSet(Query);
    resize(640, 420);
}

void TCompanyForm::showEvent(QShowEvent *event)
{
    TKXDForm::showEvent(event);
    // The stamps are those of the user and day the window was opened on.
    TInsertDataArray insert = Query->InsertData();
    insert[1].Value = UserName;
    insert[2].Value = WorkDate;
    Query->SetInsertData(insert);
    Query->SetEditData({{QStringLiteral("EDIT_NAME"), UserName}, {QStringLiteral("EDIT_DATE"), WorkDate}});
    if (!Query->IsActive())
        Query->OpenQuery();
}

bool TCompanyForm::queryBeforeInsert()
{
    if (Query->RecordCount() > 0) {
        ShowInfo(QStringLiteral("单位名称只能有一个"));
        return false;
    }
    return true;
}

void TCompanyForm::button_saveClick()
{
    TKXDForm::button_saveClick();
    if (Query->IsEditing())
        return;
    CompanyName = Query->FieldText(QStringLiteral("COMPANY_NAME"));
    emit CompanyNameChanged();
}
