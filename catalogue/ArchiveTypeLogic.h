#pragma once
// Rules of the archive category tree: hierarchical three-digit codes, the queries that read a
// level of the tree, what may be added or deleted where, and the report template rows a
// first-level category owns. No widgets: the category window and the pickers call these.
#include "data/KXQueryTypes.h"

#include <QString>

namespace ArchiveTypeLogic {

// The root is not stored: a virtual node above the first-level categories.
inline const QString kRootCode = QStringLiteral("G001");
inline const QString kRootName = QStringLiteral("档案类别");
inline const QString kTableName = QStringLiteral("KX_ARCHIVE_TYPE_TABLE");
inline const QString kOrderClause = QStringLiteral(" ORDER BY ORDER_ID");
// Complete query for the first-level categories.
inline const QString kTopChildSql = QStringLiteral(
    "SELECT ARCHIVE_TYPE_ID,ARCHIVE_TYPE_NAME,ORDER_ID FROM KX_ARCHIVE_TYPE_TABLE WHERE PRIOR_ID = 'G001'");
// Heads completed by a quoted parent code.
inline const QString kChildSql =
    QStringLiteral("SELECT ARCHIVE_TYPE_ID,ARCHIVE_TYPE_NAME,ORDER_ID FROM KX_ARCHIVE_TYPE_TABLE WHERE PRIOR_ID = ");
inline const QString kChildCountSql =
    QStringLiteral("SELECT Count(ARCHIVE_TYPE_ID) FROM KX_ARCHIVE_TYPE_TABLE WHERE PRIOR_ID = ");

inline constexpr int kMaxLevel = 4;
inline constexpr int kMaxSerial = 999;

inline const QString kNoNodeMessage = QStringLiteral("必须选择一个节点");
inline const QString kLevelLimitMessage = QStringLiteral("挡案类别只能有四级");
inline const QString kSerialLimitMessage =
    QStringLiteral("该档案类别下的类别编号已用到999，不能再增加下级档案类别");
inline const QString kRootDeleteMessage = QStringLiteral("根节点不能删除");
inline const QString kHasChildrenMessage = QStringLiteral("请先删除该挡案类别的下级档案类别");
inline const QString kHasArchivesMessage =
    QStringLiteral("档案数据库中有对该档案类别的档案记录，该档案类别不能删除");
inline const QString kDuplicateOrderMessage = QStringLiteral("序号重复");

// 0 for the root, else the code's length / 3 (1 to 4).
int Level(const QString &code);
// Whether the children of this category can have children of their own (below level 4).
bool ChildrenMayHaveChildren(const QString &code);

// The code a new child of parentCode gets: parent code + the highest serial among its
// children + 1, three digits. Empty when the serial would pass 999. Throws EDBEngineError.
QString NextCode(const QString &parentCode);
// Highest ORDER_ID among the children + 1 (1 for the first). Throws EDBEngineError.
int NextOrder(const QString &parentCode);
// Why a child cannot be added under parentCode; empty when it can. Throws EDBEngineError.
QString AddRefusal(const QString &parentCode);
// Why the category cannot be deleted; empty when it can. nodeHasChildren is what the tree
// shows (loaded children or the placeholder). Throws EDBEngineError.
QString DeleteRefusal(const QString &code, bool nodeHasChildren);

// "SELECT  *  FROM  KX_ARCHIVE_TYPE_TABLE WHERE  ARCHIVE_TYPE_ID = '…' ORDER BY ORDER_ID".
QString RowSql(const QString &code);

// What the category window's query is given.
TFieldsDataArray FieldsData();
TCheckDataArray CheckData();
TInsertDataArray InsertData(const QString &parentCode);
QString ModifySql();
QString InsertSql();
QString DeleteSql();

// The five report templates of a new first-level category: rows of SYS_PRINT_NAME_TABLE with
// copies of the shipped source files. A kind that fails is left out.
void CreateTemplates(const QString &code);
// Removes the template rows and files of a deleted category.
void DeleteTemplates(const QString &code);

// ---- the printed category list ----
struct TListRow {
    QString Name; // NODE_NAME of the printed list
    QString Note;
};
// The list of code and its descendants, depth first in ORDER_ID order: the category itself first
// (not the root), its children indented by two blanks (none under the root) and every deeper level
// by two more. Without numberColumn each name follows its number among its siblings, a "." and
// blanks that align the names. Throws EDBEngineError.
QList<TListRow> PrintList(const QString &code, bool numberColumn);

} // namespace ArchiveTypeLogic
