#include "data/SchemaUnit.h"

#include "data/DocumentTextIndexUnit.h"
#include "data/DocumentTextUnit.h"
#include "data/EngineBackend.h"
#include "data/FullTextIndexUnit.h"
#include "data/OperationLogUnit.h"
#include "data/ReportTemplateRowsUnit.h"

#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace Schema {

namespace {

Column Text(const QString &name, int width) { return {name, ColType::Text, width}; }
Column Number(const QString &name) { return {name, ColType::Number}; }
Column Integer(const QString &name) { return {name, ColType::Integer}; }
Column Date(const QString &name) { return {name, ColType::Date}; }
Column Blob(const QString &name) { return {name, ColType::Blob}; }

// Yes/no flags hold one Chinese character ("是"/"否"), two bytes in GBK.
Column Flag(const QString &name) { return Text(name, 2); }

QList<Column> Audit()
{
    return {Text("CREATE_NAME", 20), Date("CREATE_DATE"), Text("EDIT_NAME", 20), Date("EDIT_DATE")};
}

// The twelve generic text columns: the last two are the long ones.
int TextFieldWidth(int n) { return n <= 10 ? 50 : 160; }

// The generic user columns shared by archives and items; prefix "" or "DETAIL_".
QList<Column> UserColumns(const QString &prefix, int longTextWidth)
{
    QList<Column> cols;
    for (int i = 1; i <= 4; ++i)
        cols << Date(prefix + "DATE_FIELD" + QString::number(i));
    for (int i = 1; i <= 12; ++i)
        cols << Text(prefix + "TEXT_FIELD" + QString::number(i),
                     i <= 10 ? TextFieldWidth(i) : longTextWidth);
    cols << Text(prefix + "TEXT_NOTE", 255);
    for (int i = 1; i <= 6; ++i)
        cols << Number(prefix + "NUMBER_FIELD" + QString::number(i));
    return cols;
}

QList<Column> MasterColumns(int longTextWidth)
{
    return QList<Column>{Text("ARCHIVE_RECORD_ID", 16), Text("ARCHIVE_TYPE_ID", 16),
                         Text("ARCHIVE_ID", 30), Text("ARCHIVE_NAME", 180)}
           + UserColumns({}, longTextWidth)
           + QList<Column>{Text("EDIT_NAME", 20), Date("EDIT_DATE"), Text("CREATE_NAME", 20),
                           Date("CREATE_DATE")};
}

QList<Column> FieldDefinitionColumns()
{
    return {Text("ARCHIVE_TYPE_ID", 16), Text("FIELD_NAME", 30), Text("FIELD_DISPLAY_NAME", 20),
            Text("FIELD_TYPE", 10),      Integer("FIELD_WIDTH"), Integer("FIELD_DISPLAY_WIDTH"),
            Text("FIELD_FIND_TYPE", 10), Text("FIELD_ORDER_TYPE", 10), Integer("FIELD_ORDER"),
            Integer("FIELD_ITERATION")};
}

QList<Column> ImportMappingColumns()
{
    return {Text("ARCHIVE_TYPE_ID", 16), Text("TABLE_FIELD_NAME", 30), Text("EXCEL_FIELD_NAME", 30),
            Number("FIELD_ORDER")};
}

QList<Column> RightFlags(bool withEditAndDelete)
{
    QList<Column> cols{Flag("ADD_RIGHT")};
    if (withEditAndDelete)
        cols << Flag("EDIT_RIGHT") << Flag("DELETE_RIGHT");
    cols << Flag("BROWSE_RIGHT") << Flag("PRINT_RIGHT") << Flag("VERIFY_RIGHT") << Flag("CURRENCY_RIGHT");
    return cols;
}

QList<Table> BuildTables()
{
    QList<Table> t;

    // ---- archive data ----
    t << Table{"KX_ARCHIVE_TYPE_TABLE",
               QList<Column>{Text("ARCHIVE_TYPE_ID", 16), Integer("ORDER_ID"), Text("ARCHIVE_TYPE_NAME", 20),
                             Text("PRIOR_ID", 16), Text("NOTE", 40)} + Audit(),
               {"ARCHIVE_TYPE_ID"}};
    t << Table{"KX_ARCHIVE_NODE_NAME_TABLE",
               {Integer("ORDER_ID"), Text("NODE_NAME", 100), Text("NOTE", 80)},
               {"ORDER_ID"}};
    t << Table{"KX_ARCHIVE_MASTER_TABLE", MasterColumns(160), {"ARCHIVE_RECORD_ID"}};
    t << Table{"KX_TARCHIVE_MASTER_TABLE", MasterColumns(160), {"ARCHIVE_RECORD_ID"}};
    t << Table{"KX_ARCHIVE_MASTER_SHOW_TABLE", MasterColumns(50), {"ARCHIVE_RECORD_ID"}};
    t << Table{"KX_ARCHIVE_DETAIL_TABLE",
               QList<Column>{Text("ARCHIVE_RECORD_ID", 16), Text("DETAIL_RECORD_ID", 16),
                             Text("DETAIL_ARCHIVE_ID", 30), Text("DETAIL_ARCHIVE_NAME", 180)}
                   + UserColumns("DETAIL_", 160) + Audit(),
               {"DETAIL_RECORD_ID"}};
    t << Table{"KX_ARCHIVE_LEND_TABLE",
               QList<Column>{Text("LEND_ID", 16), Text("ARCHIVE_RECORD_ID", 16), Text("LEND_NAME", 20),
                             Date("LEND_DATE"), Date("RETURN_LIMIT_DATE"), Date("RETURN_DATE"),
                             Text("NOTE", 160)} + Audit(),
               {"LEND_ID", "ARCHIVE_RECORD_ID"}};

    // Attachment records: files and pictures, of an archive and of an item.
    struct Attachment {
        const char *table;
        const char *kind;
        const char *owner;
    };
    const Attachment attachments[] = {
        {"KX_MARCHIVE_MASTER_FILE_TABLE", "FILE", "ARCHIVE_RECORD_ID"},
        {"KX_MARCHIVE_MASTER_PICTURE_TABLE", "PICTURE", "ARCHIVE_RECORD_ID"},
        {"KX_DARCHIVE_MASTER_FILE_TABLE", "FILE", "DETAIL_RECORD_ID"},
        {"KX_DARCHIVE_MASTER_PICTURE_TABLE", "PICTURE", "DETAIL_RECORD_ID"},
    };
    for (const Attachment &a : attachments) {
        const QString kind = a.kind;
        t << Table{a.table,
                   QList<Column>{Text(kind + "_RECORD_ID", 16), Text(a.owner, 16),
                                 Text(kind + "_TITLE_NAME", 255), Integer(kind + "_ORDER"), Text("NOTE", 255)}
                       + Audit(),
                   {kind + "_RECORD_ID"}};
    }
    t << Table{"KX_MARCHIVE_DETAIL_FILE_TABLE", {Text("FILE_RECORD_ID", 16), Blob("FILE_SAVE_NAME")}, {}};
    t << Table{"KX_DARCHIVE_DETAIL_FILE_TABLE", {Text("FILE_RECORD_ID", 16)}, {}};
    t << Table{"KX_DARCHIVE_DETAIL_PICTURE_TABLE", {Text("PICTURE_RECORD_ID", 16)}, {}};
    // Keys of attachment files whose rows were deleted, until the files are gone (AttachmentFilesUnit).
    t << Table{"KX_DATAFILE_REMOVE_TABLE", {Text("RECORD_ID", 16)}, {"RECORD_ID"}};
    // The SHA-256 of each stored file (AttachmentFilesUnit).
    t << Table{"KX_DATAFILE_HASH_TABLE", {Text("RECORD_ID", 16), Text("CONTENT_HASH", 64), Text("HASH_TIME", 19)},
               {"RECORD_ID"}};
    // The text read from attached files and pictures, and the queue of those waiting (DocumentTextUnit).
    t << Table{"KX_DOCTEXT_FILE_TABLE",
               {Text("RECORD_ID", 16), Text("STATE", 1), Integer("QUEUE_NO"), Integer("TRIES"), Integer("DOC_NO"),
                Integer("PAGE_COUNT"), Text("NOTE", 0), Text("ROOT_TEXT", 16), Date("INDEX_DATE")},
               {"RECORD_ID"}};
    t << Table{"KX_DOCTEXT_PAGE_TABLE",
               {Integer("PAGE_ID"), Integer("DOC_NO"), Integer("PAGE_NO"), Text("PAGE_TEXT", 0)},
               {"PAGE_ID"}};

    // ---- field configuration and pick lists ----
    t << Table{"SYS_ARCHIVE_FIELD_TABLE", FieldDefinitionColumns(), {"ARCHIVE_TYPE_ID", "FIELD_NAME"}};
    t << Table{"SYS_ARCHIVE_DETAIL_FIELD_TABLE", FieldDefinitionColumns(), {"ARCHIVE_TYPE_ID", "FIELD_NAME"}};
    for (const QString &prefix : {QString(), QString("DETAIL_")}) {
        for (int i = 1; i <= 12; ++i) {
            const QString column = prefix + "TEXT_FIELD" + QString::number(i);
            t << Table{"KX_" + column + "_TABLE",
                       QList<Column>{Text("ARCHIVE_TYPE_ID", 16), Text(column, TextFieldWidth(i))} + Audit(),
                       {"ARCHIVE_TYPE_ID", column}};
        }
    }
    t << Table{"KX_LEND_NAME_TABLE", QList<Column>{Text("LEND_NAME", 20)} + Audit(), {"LEND_NAME"}};
    t << Table{"KX_INTO_ARCHIVE_FIELD_TABLE", ImportMappingColumns(), {}};
    t << Table{"KX_INTO_ARCHIVE_DETAIL_FIELD_TABLE", ImportMappingColumns(), {}};
    {
        QList<Column> cols;
        for (int i = 1; i <= 12; ++i)
            cols << Text(QString("TEXT_FIELD%1").arg(i), TextFieldWidth(i));
        cols << Text("TEXT_NOTE", 255);
        t << Table{"KX_INTO_ARCHIVE_SHOW_TABLE", cols, {}};
    }

    // ---- users, rights and settings ----
    // USE_PASSWORD holds a libsodium password hash (crypto_pwhash_str), never the password.
    t << Table{"SYS_USER_TABLE",
               QList<Column>{Text("USE_ID", 6), Text("USE_NAME", 20), Text("USE_PASSWORD", 128),
                             Flag("SYS_USER"), Text("STOP_RIGHT", 4), Text("NOTE", 30)} + Audit(),
               {"USE_ID"}};
    t << Table{"SYS_COMPOSE_TABLE", {Number("COMPOSE_ID"), Text("COMPOSE_NAME", 50)}, {"COMPOSE_ID"}};
    t << Table{"SYS_PROGRAM_TABLE",
               QList<Column>{Number("COMPOSE_ID"), Number("PROGRAM_ID"), Text("PROGRAM_NAME", 100)}
                   + RightFlags(false),
               {"COMPOSE_ID", "PROGRAM_ID"}};
    t << Table{"SYS_RIGHT_TABLE",
               QList<Column>{Text("USE_ID", 6), Number("COMPOSE_ID"), Number("PROGRAM_ID")} + RightFlags(true),
               {"USE_ID", "COMPOSE_ID", "PROGRAM_ID"}};
    t << Table{"SYS_USER_REGION_RIGHT_TABLE", {Text("USE_ID", 6), Text("ARCHIVE_TYPE_ID", 16)}, {}};
    t << Table{"SYS_COMPANY_TABLE",
               QList<Column>{Text("COMPANY_ID", 6), Text("COMPANY_NAME", 40), Text("COMPANY_ADDRESS", 50),
                             Text("COMPANY_POSTCODE", 10), Text("COMPANY_PHONE", 20), Text("NOTE", 40)}
                   + Audit(),
               {"COMPANY_ID", "COMPANY_NAME"}};
    t << Table{"SYS_ID_TABLE", {Text("NAME_ID", 50), Text("AUTO_ID", 100)}, {"NAME_ID"}};
    for (const char *name : {"SYS_ARCHIVE_DBGRID_TABLE", "SYS_ARCHIVE_DETAIL_TABLE", "SYS_ARCHIVE_LEND_TABLE",
                             "SYS_QUERY_ARCHIVE_DETAIL_TABLE", "SYS_QUERY_ARCHIVE_LEND_TABLE",
                             "SYS_SELECT_ARCHIVE_PICTURE_TABLE", "SYS_SELECT_ARCHIVE_FILE_TABLE",
                             "SYS_SELECT_ARCHIVE_MASTER_FILE_TABLE", "SYS_SELECT_ARCHIVE_DETAIL_FILE_TABLE"}) {
        t << Table{name,
                   {Text("USE_ID", 6), Text("FORM_NAME", 50), Text("DBGRID_NAME", 50), Text("FIELD_NAME", 30),
                    Number("FIELD_WIDTH"), Number("FIELD_ORDER")},
                   {"USE_ID", "FORM_NAME", "DBGRID_NAME", "FIELD_NAME"}};
    }
    t << Table{"SYS_BACK_TABLE", {Text("BACK_ID", 16), Text("BACK_NAME", 255), Date("BACK_DATE")}, {"BACK_ID"}};

    // ---- operations log (OperationLogUnit) ----
    const QList<Column> noted{Text("LOG_ACTION", 20),        Text("TABLE_NAME", 40),  Text("RECORD_KEY", 100),
                              Text("ARCHIVE_RECORD_ID", 16), Text("ARCHIVE_ID", 30), Text("ARCHIVE_NAME", 180),
                              Text("LOG_CHANGES", 0)};
    t << Table{OperationLog::kLogTable,
               QList<Column>{Integer("LOG_SEQ"), Text("LOG_TIME", 19), Text("USE_NAME", 20), Text("PC_NAME", 64)} + noted
                   + QList<Column>{Text("PREV_HASH", 64), Text("ENTRY_HASH", 64)},
               {"LOG_SEQ"}};
    t << Table{OperationLog::kPendingTable, noted, {}};
    t << Table{OperationLog::kHeadTable, {Integer("HEAD_ID"), Integer("LAST_SEQ"), Text("LAST_HASH", 64)}, {"HEAD_ID"}};

    // ---- printing ----
    t << Table{"SYS_PRINT_NAME_TABLE",
               {Text("PRINT_INDEX", 80), Text("PRINT_ID", 26), Text("PRINT_NAME", 180), Text("PRINT_TYPE", 2)},
               {"PRINT_INDEX", "PRINT_ID"}};
    t << Table{"SYS_PRINT_DATA_TABLE", {Text("PRINT_ID", 26), Blob("PRINT_TABLE")}, {}};
    t << Table{"SYS_PRINT_ARCHIVE_MASTER_TABLE", {Text("PRINT_ID", 26), Blob("PRINT_TABLE")}, {}};
    t << Table{"SYS_PRINT_TABLE",
               {Text("PRINT_NAME", 180), Number("TOP_MARGIN"), Number("BUTTOM_MARGIN"), Number("LEFT_MARGIN"),
                Number("RIGHT_MARGIN")},
               {"PRINT_NAME"}};
    return t;
}

// A row the database ships with; found again by the table's key columns.
struct ShippedRow {
    QString table;
    QStringList columns;
    QVariantList values;
};

QList<ShippedRow> BuildShippedRows()
{
    QList<ShippedRow> rows;
    const QStringList composeCols{"COMPOSE_ID", "COMPOSE_NAME"};
    rows << ShippedRow{"SYS_COMPOSE_TABLE", composeCols, {1, QString("档案管理")}}
         << ShippedRow{"SYS_COMPOSE_TABLE", composeCols, {2, QString("系统管理")}};

    // Currency ("资料") applies to the windows that show attached files and pictures.
    struct Program {
        int compose;
        int program;
        const char *name;
        bool currency;
    };
    const Program programs[] = {
        {1, 1, "档案类别资料录入编辑", false}, {1, 2, "档案资料录入编辑管理", true},
        {1, 3, "档案明细资料查询管理", true},  {1, 4, "档案借阅记录查询管理", true},
        {1, 5, "EXCEL资料导入管理", false},    {1, 6, "单位名称录入编辑", false},
        {1, 7, "档案借阅管理", false},
        {2, 1, "数据备份管理", false},         {2, 2, "过时数据删除", false},
        {2, 3, "操作日志查询", false},
    };
    rows << ShippedRow{OperationLog::kHeadTable, {"HEAD_ID", "LAST_SEQ", "LAST_HASH"}, {1, 0, QString()}};
    const QString yes = "是", no = "否";
    for (const Program &p : programs) {
        rows << ShippedRow{"SYS_PROGRAM_TABLE",
                           {"COMPOSE_ID", "PROGRAM_ID", "PROGRAM_NAME", "ADD_RIGHT", "BROWSE_RIGHT",
                            "PRINT_RIGHT", "VERIFY_RIGHT", "CURRENCY_RIGHT"},
                           {p.compose, p.program, QString::fromUtf8(p.name), yes, yes, yes, no,
                            p.currency ? yes : no}};
    }
    return rows;
}

QString SqlType(const QSqlDatabase &db, const Column &c)
{
    return Engine::BackendOf(db).columnType(c.type, c.width);
}

QString CreateSql(const QSqlDatabase &db, const Table &table)
{
    QStringList parts;
    for (const Column &c : table.columns)
        parts << c.name + ' ' + SqlType(db, c);
    parts << Engine::BackendOf(db).extraColumns();
    if (!table.keys.isEmpty())
        parts << Engine::BackendOf(db).keyConstraint(table.keys);
    return "CREATE TABLE " + table.name + " (" + parts.join(", ") + ')';
}

// The table and what the engine keeps beside it.
bool CreateTable(QSqlDatabase db, QSqlQuery &q, const Table &table, QString *error)
{
    if (!Engine::Exec(q, CreateSql(db, table), error))
        return false;
    for (const QString &statement : Engine::BackendOf(db).afterCreate(table.name)) {
        if (!Engine::Exec(q, statement, error))
            return false;
    }
    return true;
}

bool Fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

using Engine::Exec;
using Engine::ExecPrepared;

// Inserts every shipped row whose key is not yet present; rows the user changed stay as they are.
bool AddMissingShippedRows(QSqlDatabase db, QString *error)
{
    QSqlQuery q(db);
    for (const ShippedRow &row : BuildShippedRows()) {
        const Table *table = FindTable(row.table);
        QStringList where;
        QVariantList keyValues;
        for (const QString &key : table->keys) {
            where << key + " = ?";
            keyValues << row.values.at(row.columns.indexOf(key));
        }
        q.prepare("SELECT COUNT(*) FROM " + table->name + " WHERE " + where.join(" AND "));
        for (const QVariant &v : keyValues)
            q.addBindValue(v);
        if (!ExecPrepared(q, error))
            return false;
        if (q.next() && q.value(0).toInt() > 0)
            continue;
        q.prepare("INSERT INTO " + table->name + " (" + row.columns.join(", ") + ") VALUES ("
                  + QStringList(row.columns.size(), "?").join(", ") + ')');
        for (const QVariant &v : row.values)
            q.addBindValue(v);
        if (!ExecPrepared(q, error))
            return false;
    }
    return true;
}

// The example sheet the import windows show while no workbook is open: a first row naming the
// columns and three archives below it. The windows select its rows by the mark in TEXT_FIELD1;
// a table holding rows of its own (the user's) is left as it is.
bool AddImportExample(QSqlDatabase db, QString *error)
{
    QSqlQuery q(db);
    if (!Exec(q, "SELECT COUNT(*) FROM KX_INTO_ARCHIVE_SHOW_TABLE", error))
        return false;
    if (q.next() && q.value(0).toInt() > 0)
        return true;
    static const QList<QStringList> rows = {
        {"档案编号", "档案名称", "档案日期", "保密等级", "存放位置", "页数", "备注"},
        {"WS-2024-0001", "关于年度工作计划的通知", "2024-01-15", "内部", "1号柜", "12", "原件"},
        {"WS-2024-0002", "办公会议纪要", "2024-02-20", "秘密", "1号柜", "5", ""},
        {"WS-2024-0003", "年度工作总结", "2024-12-30", "内部", "2号柜", "30", "复印件"}};
    for (const QStringList &row : rows) {
        q.prepare("INSERT INTO KX_INTO_ARCHIVE_SHOW_TABLE (TEXT_FIELD1, TEXT_FIELD2, TEXT_FIELD3, TEXT_FIELD4, "
                  "TEXT_FIELD5, TEXT_FIELD6, TEXT_FIELD7, TEXT_NOTE) VALUES ('TEXT_FIELD1', ?, ?, ?, ?, ?, ?, ?)");
        for (const QString &value : row)
            q.addBindValue(value);
        if (!ExecPrepared(q, error))
            return false;
    }
    return true;
}

// Runs work inside one transaction; everything is rolled back when it fails.
template <typename Work> bool InTransaction(QSqlDatabase db, QString *error, Work work)
{
    if (!db.isOpen())
        return Fail(error, "数据库没有打开");
    Engine::TTransaction transaction(db);
    if (!transaction.active())
        return Fail(error, "数据库事务无法开始: " + db.lastError().text());
    if (!work())
        return false;
    if (!transaction.commit())
        return Fail(error, "数据库事务无法提交: " + db.lastError().text());
    return true;
}

bool SetVersion(QSqlDatabase db, QString *error)
{
    return Engine::BackendOf(db).setSchemaVersion(db, Version(), error);
}

// Columns that lists and deletions look rows up by, besides the keys, and the orders the lists
// show: a category's archives by number, an archive's items, lendings and attachments. The number
// beside the category counts a number search in a category without reading the rows.
bool CreateLookupIndexes(QSqlDatabase db, QSqlQuery &q, QString *error)
{
    static const QList<QPair<const char *, QStringList>> lookups = {
        {"KX_ARCHIVE_TYPE_TABLE", {"PRIOR_ID"}},
        {"KX_ARCHIVE_MASTER_TABLE", {"ARCHIVE_TYPE_ID"}},
        {"KX_ARCHIVE_MASTER_TABLE", {"ARCHIVE_ID"}},
        {"KX_ARCHIVE_MASTER_TABLE", {"ARCHIVE_ID", "ARCHIVE_TYPE_ID"}},
        {"KX_TARCHIVE_MASTER_TABLE", {"ARCHIVE_TYPE_ID"}},
        {"KX_TARCHIVE_MASTER_TABLE", {"ARCHIVE_ID"}},
        {"KX_TARCHIVE_MASTER_TABLE", {"ARCHIVE_ID", "ARCHIVE_TYPE_ID"}},
        {"KX_ARCHIVE_DETAIL_TABLE", {"ARCHIVE_RECORD_ID"}},
        {"KX_ARCHIVE_DETAIL_TABLE", {"ARCHIVE_RECORD_ID", "DETAIL_ARCHIVE_ID"}},
        {"KX_ARCHIVE_LEND_TABLE", {"ARCHIVE_RECORD_ID"}},
        {"KX_ARCHIVE_LEND_TABLE", {"ARCHIVE_RECORD_ID", "LEND_ID"}},
        {"KX_ARCHIVE_LEND_TABLE", {"LEND_DATE"}},
        {"KX_ARCHIVE_LEND_TABLE", {"RETURN_LIMIT_DATE"}},
        {"KX_MARCHIVE_MASTER_FILE_TABLE", {"ARCHIVE_RECORD_ID"}},
        {"KX_MARCHIVE_MASTER_FILE_TABLE", {"ARCHIVE_RECORD_ID", "FILE_ORDER"}},
        {"KX_MARCHIVE_MASTER_PICTURE_TABLE", {"ARCHIVE_RECORD_ID"}},
        {"KX_MARCHIVE_MASTER_PICTURE_TABLE", {"ARCHIVE_RECORD_ID", "PICTURE_ORDER"}},
        {"KX_DARCHIVE_MASTER_FILE_TABLE", {"DETAIL_RECORD_ID"}},
        {"KX_DARCHIVE_MASTER_FILE_TABLE", {"DETAIL_RECORD_ID", "FILE_ORDER"}},
        {"KX_DARCHIVE_MASTER_PICTURE_TABLE", {"DETAIL_RECORD_ID"}},
        {"KX_DARCHIVE_MASTER_PICTURE_TABLE", {"DETAIL_RECORD_ID", "PICTURE_ORDER"}},
        {"SYS_OPERATION_LOG_TABLE", {"ARCHIVE_RECORD_ID"}},
        {"SYS_OPERATION_LOG_TABLE", {"LOG_TIME"}},
        {"KX_DOCTEXT_FILE_TABLE", {"STATE", "QUEUE_NO"}},
        {"KX_DOCTEXT_FILE_TABLE", {"QUEUE_NO"}},
        {"KX_DOCTEXT_FILE_TABLE", {"DOC_NO"}},
        {"KX_DOCTEXT_PAGE_TABLE", {"DOC_NO"}},
    };
    for (const auto &[table, columns] : lookups) {
        const QString name = QLatin1StringView(table);
        const QString sql = Engine::BackendOf(db).createIndex("IX_" + name + '_' + columns.join(u'_'), name, columns);
        if (!Exec(q, sql, error))
            return false;
    }
    return true;
}

// Databases made before the report templates were shipped: their categories get the five
// templates. They are a convenience, so the upgrade goes on without them when they cannot be made.
void AddCategoryTemplates(QSqlDatabase db)
{
    const QFileInfo file(db.databaseName());
    if (!file.isFile())
        return;
    InstallTemplateSources(file.absolutePath());
    CreateMissingCategoryTemplates(db, file.absolutePath());
}

// The version that shipped the box-label template; older databases' categories get it.
constexpr int kBoxLabelVersion = 8;
const QString kBoxLabelSource = QStringLiteral("200700000012");

void AddBoxLabelTemplates(QSqlDatabase db)
{
    const QFileInfo file(db.databaseName());
    if (file.isFile())
        AddShippedTemplate(db, file.absolutePath(), kBoxLabelSource);
}

// A database from before the full-text index gets it, filled from the rows it holds.
bool AddFullTextIndex(QSqlDatabase db, TProgress &progress, QString *error)
{
    if (!FullTextIndex::Available(db) || FullTextIndex::Exists(db))
        return true;
    progress.SetCaption("正在建立全文检索索引......");
    return FullTextIndex::Create(db, error) && FullTextIndex::Fill(db, progress, error);
}

// A database from before the text of attached files gets its index, and every attachment with
// content waits for its text to be read.
bool AddDocumentText(QSqlDatabase db, QString *error)
{
    if (!DocumentTextIndex::Exists(db) && !DocumentTextIndex::Create(db, error))
        return false;
    return DocumentText::QueueUnqueued(db, error);
}

constexpr int kDocumentTextVersion = 9;

// The version that brought the lending program ("档案借阅管理", program 7 of group 1).
constexpr int kLendingProgramVersion = 5;
constexpr int kImportExampleVersion = 10;

// Lendings used to be kept under the register's rights: whoever had them keeps them for lendings.
bool GrantLendingLikeRegister(QSqlQuery &q, QString *error)
{
    return Exec(q,
                "INSERT INTO SYS_RIGHT_TABLE(USE_ID,COMPOSE_ID,PROGRAM_ID,ADD_RIGHT,EDIT_RIGHT,DELETE_RIGHT,"
                "BROWSE_RIGHT,PRINT_RIGHT,VERIFY_RIGHT,CURRENCY_RIGHT) "
                "SELECT USE_ID,1,7,ADD_RIGHT,EDIT_RIGHT,DELETE_RIGHT,BROWSE_RIGHT,PRINT_RIGHT,VERIFY_RIGHT,"
                "CURRENCY_RIGHT FROM SYS_RIGHT_TABLE R WHERE COMPOSE_ID = 1 AND PROGRAM_ID = 2 AND NOT EXISTS "
                "(SELECT 1 FROM SYS_RIGHT_TABLE S WHERE S.USE_ID = R.USE_ID AND S.COMPOSE_ID = 1 AND S.PROGRAM_ID = 7)",
                error);
}

} // namespace

// 6 brought the attachment removal journal (a table only, made by the upgrade).
// 7: the indexes of the lists' orders (CreateLookupIndexes).
// 8: the box-label template of every first-level category (AddBoxLabelTemplates).
// 9: the text of attached files, its queue and its index (AddDocumentText).
// 10: the import windows' example sheet (AddImportExample).
// 11: every row carries its version (Engine::kRowVersionColumn), which a save compares.
// 12: the operations log, its triggers (OperationLogUnit); the stored files' hashes.
int Version() { return 12; }

const QList<Table> &Tables()
{
    static const QList<Table> tables = BuildTables();
    return tables;
}

const Table *FindTable(const QString &name)
{
    static const QHash<QString, const Table *> byName = [] {
        QHash<QString, const Table *> h;
        for (const Table &t : Tables())
            h.insert(t.name.toUpper(), &t);
        return h;
    }();
    return byName.value(name.toUpper(), nullptr);
}

const Column *FindColumn(const QString &table, const QString &column)
{
    const Table *t = FindTable(table);
    if (!t)
        return nullptr;
    for (const Column &c : t->columns) {
        if (c.name.compare(column, Qt::CaseInsensitive) == 0)
            return &c;
    }
    return nullptr;
}

bool IsKnownColumn(const QString &column)
{
    static const QSet<QString> names = [] {
        QSet<QString> h;
        for (const Table &t : Tables()) {
            for (const Column &c : t.columns)
                h.insert(c.name.toUpper());
        }
        return h;
    }();
    return names.contains(column.toUpper());
}

bool IsTextColumn(const QString &column)
{
    static const QHash<QString, bool> text = [] {
        QHash<QString, bool> h;
        for (const Table &t : Tables()) {
            for (const Column &c : t.columns) {
                const QString name = c.name.toUpper();
                h.insert(name, h.value(name, true) && c.type == ColType::Text);
            }
        }
        return h;
    }();
    return text.value(column.toUpper(), false);
}

bool Create(QSqlDatabase db, QString *error)
{
    return InTransaction(db, error, [&] {
        QSqlQuery q(db);
        for (const Table &t : Tables()) {
            if (!CreateTable(db, q, t, error))
                return false;
        }
        return CreateLookupIndexes(db, q, error) && (!FullTextIndex::Available(db) || FullTextIndex::Create(db, error))
               && AddMissingShippedRows(db, error) && AddImportExample(db, error) && OperationLog::CreateTriggers(db, error)
               && SetVersion(db, error);
    });
}

bool Upgrade(QSqlDatabase db, TProgress &progress, QString *error)
{
    if (!db.isOpen())
        return Fail(error, "数据库没有打开");
    const Engine::TBackend &engine = Engine::BackendOf(db);
    bool read = false;
    const int current = engine.schemaVersion(db, &read);
    if (!read)
        return Fail(error, "数据库的版本读不出来: " + db.lastError().text());
    if (current == Version())
        return true;
    if (current > Version())
        return Fail(error, QString("数据库的版本(%1)比本程序的版本(%2)新,请使用新版本的程序")
                                  .arg(QString::number(current), QString::number(Version())));
    // Other programs would work on tables that change under them: on the server the upgrade
    // waits until it has the database alone, and keeps newcomers out while it runs.
    const bool server = engine.edition() == Engine::TEdition::Server;
    if (server && !engine.beginExclusive(db)) {
        const QStringList others = engine.otherUsers(db);
        return Fail(error, "服务器数据库需要升级到新的版本,升级时只能有本程序连接数据库。\r\n"
                               + (others.isEmpty() ? QString("请其它电脑先退出程序后再打开。")
                                                   : Engine::OthersConnectedMessage(others)));
    }
    progress.SetCaption("正在升级数据库......");
    const bool ok = InTransaction(db, error, [&] {
        QSqlQuery alter(db);
        for (const Table &t : Tables()) {
            const QSet<QString> existing = engine.columns(db, t.name);
            if (existing.isEmpty()) {
                if (!CreateTable(db, alter, t, error))
                    return false;
                continue;
            }
            for (const Column &c : t.columns) {
                if (!existing.contains(c.name.toUpper())
                    && !Exec(alter, "ALTER TABLE " + t.name + " ADD COLUMN " + c.name + ' ' + SqlType(db, c), error))
                    return false;
            }
            for (const QString &extra : engine.extraColumns()) {
                if (!existing.contains(extra.section(u' ', 0, 0).toUpper())
                    && !Exec(alter, "ALTER TABLE " + t.name + " ADD COLUMN " + extra, error))
                    return false;
            }
            for (const QString &statement : engine.afterCreate(t.name)) {
                if (!Exec(alter, statement, error))
                    return false;
            }
        }
        if (current < 3)
            AddCategoryTemplates(db);
        // A convenience like the others: the upgrade goes on without it.
        if (current < kBoxLabelVersion)
            AddBoxLabelTemplates(db);
        // The text of attached files is indexed on the embedded engine only, as the archives' text is.
        return CreateLookupIndexes(db, alter, error) && AddFullTextIndex(db, progress, error)
               && (current >= kDocumentTextVersion || !FullTextIndex::Available(db) || AddDocumentText(db, error))
               && AddMissingShippedRows(db, error) && (current >= kImportExampleVersion || AddImportExample(db, error))
               && (current >= kLendingProgramVersion || GrantLendingLikeRegister(alter, error))
               // Last, and made anew: they name every column of the logged tables, which the steps
               // above may have added, and an older database's steps are no changes to log.
               && OperationLog::CreateTriggers(db, error) && SetVersion(db, error);
    });
    if (server) {
        QSqlQuery end(db);
        end.exec(ok ? QStringLiteral("COMMIT") : QStringLiteral("ROLLBACK"));
    }
    return ok;
}

} // namespace Schema
