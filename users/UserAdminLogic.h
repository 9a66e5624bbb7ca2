#pragma once
// Rules of user administration: what the user window's query is given, the initial password of
// new users, what an administrator's row refuses, the rows removed with deleted users and the
// rights sheet's check boxes. No widgets.
#include "data/KXQueryTypes.h"

#include <QString>
#include <array>

namespace UserAdmin {

inline const QString kTable = QStringLiteral("SYS_USER_TABLE");
inline const QString kListSql = QStringLiteral("SELECT  *  FROM  SYS_USER_TABLE");
inline const QString kSearchHead = QStringLiteral("SELECT * FROM SYS_USER_TABLE WHERE ");
inline const QString kOrder = QStringLiteral(" ORDER BY USE_ID");
inline const QString kYes = QStringLiteral("是");
inline const QString kActive = QStringLiteral("有效");
inline const QString kStopped = QStringLiteral("停用");
inline const QString kDefaultInitialPassword = QStringLiteral("111");

inline const QString kAdminStopMessage = QStringLiteral("该用户是系统管理员,不能被停用");
inline const QString kAdminDeleteMessage = QStringLiteral("该用户是系统管理员，不能被删除");
inline const QString kNewPasswordMessage = QStringLiteral("新用户的口令是: ");

// The password new users get: the setting, or the default when it is not set.
QString InitialPassword();

TFieldsDataArray FieldsData();
TCheckDataArray CheckData();
// A new row's values, its password stored as a hash of password (a fresh salt every call).
TInsertDataArray InsertData(const QString &password);
TEditDataArray EditData();
QString ModifySql();
QString InsertSql();
QString DeleteSql();

// "DELETE FROM SYS_RIGHT_TABLE WHERE USE_ID = '…'".
QString DeleteRightsSql(const QString &userId);
// Rows of rights and grid layouts whose user no longer exists; failures are left for next time.
void RemoveOrphanRows();

} // namespace UserAdmin

// The five check boxes of the rights sheet: " 编辑", " 浏览", " 打印", " 审核", " 资料".
namespace RightsSheet {

inline constexpr int kBoxCount = 5;
using TBoxes = std::array<bool, kBoxCount>;

// The right index (TRightSet order) box writes.
int RightOf(int box);
// The boxes the program offers: its SYS_PROGRAM_TABLE columns that read "是". Throws EDBEngineError.
TBoxes Offered(const QString &groupId, const QString &programId);
// The boxes after box was set to on: " 编辑", " 打印" and " 审核" need " 浏览", which stays
// checked while one of them is.
TBoxes Click(TBoxes checked, int box, bool on);
// "全选": every offered box on, the others off; "反选": every offered box inverted. Each box
// changes as a click does, in order.
TBoxes SelectAll(TBoxes checked, const TBoxes &offered);
TBoxes Invert(TBoxes checked, const TBoxes &offered);

} // namespace RightsSheet
