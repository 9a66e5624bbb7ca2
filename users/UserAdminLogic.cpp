/*
 * Supplies the user window's query with its fields, duplicate checks, fixed insert values and
 * update statements. It also gives the initial password and removes rows of users that no longer
 * exist. RightsSheet maps the five check boxes to right indexes and reads which boxes a program
 * offers from SYS_PROGRAM_TABLE. It works out the boxes after a click, select-all or invert
 * without touching any widget, keeping 浏览 on whenever 编辑, 打印 or 审核 is on.
 */
#include "users/UserAdminLogic.h"

#include "data/EngineUnit.h"
#include "data/KXFun.h"
#include "data/PasswordUnit.h"
#include "data/QuerySetupUnit.h"
#include "data/SessionUnit.h"
#include "data/SettingNamesUnit.h"

namespace UserAdmin {

QString InitialPassword()
{
    // A blank setting counts as unset, so kDefaultInitialPassword applies.
    const QString stored = ReadSetting(SettingName::InitialPassword).trimmed();
    return stored.isEmpty() ? kDefaultInitialPassword : stored;
}

TFieldsDataArray FieldsData()
{
    using namespace QuerySetup;
    // USE_ID and USE_NAME must stay the first two entries, because the window binds its edits to
    // entries 0 and 1.
    TFieldsData id = Field(QStringLiteral("USE_ID"), QStringLiteral("用户编号"), QStringLiteral("C"), true);
    id.EditorKind = QStringLiteral("T");
    TFieldsData name = Field(QStringLiteral("USE_NAME"), QStringLiteral("用户姓名"), QStringLiteral("C"), true);
    name.EditorKind = QStringLiteral("T");
    TFieldsData admin = Field(QStringLiteral("SYS_USER"), QStringLiteral("是否系统用户"));
    admin.Visible = false;
    TFieldsData status = Field(QStringLiteral("STOP_RIGHT"), QStringLiteral("用户状态"), QStringLiteral("C"), true);
    status.EditorKind = QStringLiteral("B");
    // The status choices become "有效;停用", the same two values the window's combo box offers.
    status.Items = kActive + u';' + kStopped;
    TFieldsData password = Field(QStringLiteral("USE_PASSWORD"), QStringLiteral("用户口令"));
    password.Visible = false;
    // The hidden password field comes after the stamp fields, as the last entry.
    return TFieldsDataArray{id, name, admin, status, Field(QStringLiteral("NOTE"), QStringLiteral("备注"))}
           + StampFields() + TFieldsDataArray{password};
}

TCheckDataArray CheckData()
{
    using QuerySetup::Duplicate;
    // Both the user number and the user name must be unique in SYS_USER_TABLE.
    return {Duplicate(kTable, QStringLiteral("USE_ID"), QStringLiteral("用户编号重复")),
            Duplicate(kTable, QStringLiteral("USE_NAME"), QStringLiteral("用户名称重复"))};
}

// A new user starts active and not an administrator, with the stamps of its creation added after
// these values.
TInsertDataArray InsertData(const QString &password)
{
    using QuerySetup::Fixed;
    // Only the hash is stored, bound into the insert statement.
    return TInsertDataArray{Fixed(QStringLiteral("USE_PASSWORD"), QStringLiteral("用户口令"),
                                  HashPassword(password)),
                            Fixed(QStringLiteral("STOP_RIGHT"), QStringLiteral("用户状态"), kActive),
                            Fixed(QStringLiteral("SYS_USER"), QStringLiteral("是否系统用户"), QStringLiteral("否"))}
           + QuerySetup::CreateStamps();
}

TEditDataArray EditData() { return QuerySetup::EditStamps(); }

// The row is found by :OLD_USE_ID, so this statement would also change the number itself; the
// window keeps that input read-only while editing.
QString ModifySql()
{
    // Neither the password nor the administrator flag is changed here.
    return QStringLiteral("update SYS_USER_TABLE set USE_ID = :USE_ID, USE_NAME = :USE_NAME, STOP_RIGHT = :STOP_RIGHT, "
                          "NOTE = :NOTE, EDIT_NAME = :EDIT_NAME, EDIT_DATE = :EDIT_DATE\nwhere USE_ID = :OLD_USE_ID");
}

QString InsertSql()
{
    // USE_PASSWORD and SYS_USER get their values from InsertData, not from any input.
    return QStringLiteral("insert into SYS_USER_TABLE (USE_ID, USE_NAME, USE_PASSWORD, SYS_USER, STOP_RIGHT, NOTE, "
                          "CREATE_NAME, CREATE_DATE) values (:USE_ID, :USE_NAME, :USE_PASSWORD, :SYS_USER, "
                          ":STOP_RIGHT, :NOTE, :CREATE_NAME, :CREATE_DATE)");
}

QString DeleteSql() { return QStringLiteral("delete from SYS_USER_TABLE\nwhere USE_ID = :OLD_USE_ID"); }

QString DeleteRightsSql(const QString &userId)
{
    // The id goes into the statement as text quoted by Engine::QuotedStr, not as a bound value.
    return QStringLiteral("DELETE FROM SYS_RIGHT_TABLE WHERE USE_ID = ") + Engine::QuotedStr(userId);
}

void RemoveOrphanRows()
{
    // Each table loses the rows whose USE_ID is in no SYS_USER_TABLE row. ExecSQL's result is not
    // checked, so one failing table does not stop the others.
    for (const char *table :
         {"SYS_RIGHT_TABLE", "SYS_SELECT_ARCHIVE_PICTURE_TABLE", "SYS_ARCHIVE_DBGRID_TABLE",
          "SYS_SELECT_ARCHIVE_FILE_TABLE", "SYS_ARCHIVE_DETAIL_TABLE", "SYS_ARCHIVE_LEND_TABLE",
          "SYS_QUERY_ARCHIVE_LEND_TABLE", "SYS_QUERY_ARCHIVE_DETAIL_TABLE", "SYS_SELECT_ARCHIVE_MASTER_FILE_TABLE",
          "SYS_SELECT_ARCHIVE_DETAIL_FILE_TABLE"}) {
        ExecSQL(kDatabaseName, QStringLiteral("DELETE FROM ") + QLatin1StringView(table)
                                   + QStringLiteral(" WHERE NOT (USE_ID IN(SELECT USE_ID FROM SYS_USER_TABLE))"));
    }
}

} // namespace UserAdmin

namespace RightsSheet {

namespace {
// TRightSet order: add 0, browse 3, print 4, verify 5, currency 6.
constexpr int kRights[kBoxCount] = {0, 3, 4, 5, 6};
// Column names in box order, read by Offered.
constexpr const char *kColumns[kBoxCount] = {"ADD_RIGHT", "BROWSE_RIGHT", "PRINT_RIGHT", "VERIFY_RIGHT",
                                             "CURRENCY_RIGHT"};
// Box positions used by the browse rule; box 4, 资料, plays no part in it.
constexpr int kEdit = 0, kBrowse = 1, kPrint = 2, kVerify = 3;

// True when any box that depends on 浏览 is checked.
bool NeedsBrowse(const TBoxes &checked) { return checked[kEdit] || checked[kPrint] || checked[kVerify]; }

// Catalogue ids are numbers; nothing else goes into the statement.
QString IdText(const QString &text)
{
    // " 12 " gives "12". Text that is not a whole number gives NULL, and COMPOSE_ID = NULL matches
    // no row, so Offered then reports every box as off.
    bool ok = false;
    const qint64 id = text.trimmed().toLongLong(&ok);
    return ok ? QString::number(id) : QStringLiteral("NULL");
}
} // namespace

// A box outside 0 to 4 gives -1.
int RightOf(int box) { return box >= 0 && box < kBoxCount ? kRights[box] : -1; }

TBoxes Offered(const QString &groupId, const QString &programId)
{
    TBoxes offered{};
    auto q = OpenSQL(kDatabaseName, QStringLiteral("SELECT ADD_RIGHT,BROWSE_RIGHT,PRINT_RIGHT,VERIFY_RIGHT,"
                                                   "CURRENCY_RIGHT FROM SYS_PROGRAM_TABLE WHERE COMPOSE_ID = ")
                                        + IdText(groupId) + QStringLiteral(" AND PROGRAM_ID = ") + IdText(programId));
    // With no program row every box stays off; only the first row is read.
    if (q->next()) {
        for (int box = 0; box < kBoxCount; ++box)
            offered[box] = q->value(QLatin1StringView(kColumns[box])).toString() == UserAdmin::kYes;
    }
    return offered;
}

// Example: with nothing checked, turning box 2 (打印) on leaves 打印 and 浏览 on. Turning 浏览 off while
// 编辑 is on leaves 浏览 on. A box out of range returns the input unchanged.
TBoxes Click(TBoxes checked, int box, bool on)
{
    if (box < 0 || box >= kBoxCount)
        return checked;
    checked[box] = on;
    if (NeedsBrowse(checked))
        checked[kBrowse] = true;
    return checked;
}

// Boxes go from 0 to 4, each through Click, so the browse rule applies again after every step.
TBoxes SelectAll(TBoxes checked, const TBoxes &offered)
{
    for (int box = 0; box < kBoxCount; ++box)
        checked = Click(checked, box, offered[box]);
    return checked;
}

// Boxes the program does not offer keep their state.
TBoxes Invert(TBoxes checked, const TBoxes &offered)
{
    for (int box = 0; box < kBoxCount; ++box) {
        if (offered[box])
            checked = Click(checked, box, !checked[box]);
    }
    return checked;
}

} // namespace RightsSheet
