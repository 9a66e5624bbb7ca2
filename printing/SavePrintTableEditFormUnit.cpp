/*
 * Lists the template rows of SYS_PRINT_NAME_TABLE for one print index in a grid, with an editor
 * for the current row's name, so titles can be changed and rows deleted. The constructor sets up
 * the shared Query: its table, an update statement, field widths and a BeforePost hook. It hides
 * the add, find and print buttons, then calls open(false) to show only templates of the form's own
 * type, while "全部数据" reopens the list with every type. Deletion goes through PrintTables::Delete
 * with the stored m_storage and then refreshes the list, and closing is refused while a row is
 * being edited.
 */
#include "printing/SavePrintTableEditFormUnit.h"

#include "controls/ControlTagUnit.h"
#include "controls/KXDBEditUnit.h"
#include "controls/KXNDBGridUnit.h"
#include "data/EngineUnit.h"
#include "data/KXFun.h"
#include "data/KXQueryUnit.h"
#include "data/QuerySetupUnit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace {
const QString kTable = QStringLiteral("SYS_PRINT_NAME_TABLE");
}

TSavePrintTableEditForm::TSavePrintTableEditForm(const QString &index, const QString &type,
                                                 const TTemplateStorage &storage, QWidget *owner)
    : TKXAppPopForm(owner), m_index(index), m_type(type), m_storage(storage)
{
    setObjectName(QStringLiteral("SavePrintTableEditForm"));
    setWindowTitle(QStringLiteral("报表模板资料录入编辑窗口"));
    SetControlTag(Query, 1);
    Query->SetTableName(kTable, false);
    // The statement sets only PRINT_NAME and PRINT_TYPE, matching the row by its old index and id,
    // so editing here cannot move a template to another index or id.
    Query->SetUpdateSql(QStringLiteral("update SYS_PRINT_NAME_TABLE\nset\n  PRINT_NAME = :PRINT_NAME,\n"
                                       "  PRINT_TYPE = :PRINT_TYPE\nwhere\n  PRINT_INDEX = :OLD_PRINT_INDEX and "
                                       "PRINT_ID = :OLD_PRINT_ID"),
                        QString(), QString());
    // Builds one field description with its display width; these widths reach the grid's columns
    // through FieldsData below.
    auto field = [](const char *name, const QString &label, int width) {
        TFieldsData f = QuerySetup::Field(QLatin1StringView(name), label);
        f.DisplayWidth = width;
        return f;
    };
    Query->SetFieldsData({field("PRINT_NAME", QStringLiteral("报表名称"), 40), field("PRINT_ID", QStringLiteral("序号"), 14),
                          field("PRINT_INDEX", QStringLiteral("PRINT_INDEX"), 12),
                          field("PRINT_TYPE", QStringLiteral("PRINT_TYPE"), 6)});
    // Whatever the row held, it stays a template of the designer's kind.
    Query->Handlers.BeforePost = [this] { return Query->SetFieldText(QStringLiteral("PRINT_TYPE"), m_type); };
    // The columns are taken from the field list just set, so this has to come after SetFieldsData.
    DBGrid->SetColumnDescription(Query->FieldsData());

    KXDBEdit1 = new TKXDBEdit(this);
    KXDBEdit1->setObjectName(QStringLiteral("KXDBEdit1"));
    KXDBEdit1->SetDataSource(DS);
    KXDBEdit1->SetDataField(QStringLiteral("PRINT_NAME"));
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("报表名称"), this));
    row->addWidget(KXDBEdit1, 1);
    Body->addLayout(row);

    // A register row without content prints nothing: templates are added by saving from the designer.
    button_add->hide();
    button_find->hide();
    Button_Print->hide();
    button_all = NewCommandButton(ButtonPanel, "button_all", QStringLiteral("全部数据"), 0, [this] { button_allClick(); });
    // A double-click confirms the current row only when no edit is open; during an edit it does
    // nothing.
    connect(DBGrid, &QAbstractItemView::doubleClicked, this, [this] {
        if (!Query->IsEditing())
            button_OkClick();
    });
    resize(640, 420);
    // The first listing is filtered to the form's own type; only button_all widens it.
    open(false);
}

void TSavePrintTableEditForm::open(bool allTypes)
{
    // The index is always a condition, and the type is added only when allTypes is false. For
    // example, open(true) lists every template under m_index whatever its PRINT_TYPE, sorted by
    // name.
    QString sql = QStringLiteral("SELECT * FROM SYS_PRINT_NAME_TABLE WHERE PRINT_INDEX = ") + Engine::QuotedStr(m_index);
    if (!allTypes)
        sql += QStringLiteral(" AND PRINT_TYPE = ") + Engine::QuotedStr(m_type);
    // The previous result is closed before the statement is replaced and the query is reopened.
    Query->CloseQuery();
    Query->SetSql(sql + QStringLiteral(" ORDER BY PRINT_NAME"));
    if (!Query->OpenQuery())
        ShowInfo(QStringLiteral("数据库打开错误"));
}

TPrintTemplateRow TSavePrintTableEditForm::Current() const
{
    // The braces fill the row's members in declaration order, so this list has to follow that
    // order: index, id, type, name.
    return {Query->FieldText(QStringLiteral("PRINT_INDEX")), Query->FieldText(QStringLiteral("PRINT_ID")),
            Query->FieldText(QStringLiteral("PRINT_TYPE")), Query->FieldText(QStringLiteral("PRINT_NAME"))};
}

void TSavePrintTableEditForm::button_deleteClick()
{
    // Nothing is deleted from a closed or empty list, or while a row is being edited.
    if (!Query->IsActive() || Query->IsEmpty() || Query->IsEditing())
        return;
    if (!AskYesNo(QStringLiteral("请确认是否删除")))
        return;
    // The template is deleted by the form's index and the current row's id; an empty message means
    // it went through.
    const QString message = PrintTables::Delete(m_storage, m_index, Current().Id);
    if (!message.isEmpty())
        ShowInfo(message);
    // Refresh runs after a failure too, so the grid always shows what the table now holds.
    Query->Refresh();
}

void TSavePrintTableEditForm::button_allClick() { open(true); }

bool TSavePrintTableEditForm::FormCloseQuery()
{
    // Returning false keeps the window open until the edit is saved or cancelled.
    if (Query->IsEditing()) {
        ShowInfo(QStringLiteral("必须保存或取消新增、修改的数据"));
        return false;
    }
    return true;
}
