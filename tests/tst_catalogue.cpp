/*
 * Qt Test suite for the archive-category catalogue. It covers the numbering and refusal rules of
 * ArchiveTypeLogic, creating and deleting report templates, the lazily loaded TKXTreeView, the
 * category edit window, and the category pickers and option dialogs. Each test builds a TestEnv
 * first, then seeds KX_ARCHIVE_TYPE_TABLE through the helpers in the anonymous namespace. Modal
 * dialogs are driven by registering a callback with OnNextModal before ExecModal runs the dialog,
 * so the callback acts on the open window. Messages shown to the user are read back through
 * env.ui.last(), and env.ui.answers queues the replies to confirmations.
 */
#include "catalogue/ArchiveTypeFormUnit.h"
#include "catalogue/ArchiveTypeLogic.h"
#include "catalogue/KXTreeViewUnit.h"
#include "catalogue/SelectArchivesTypeEditFormUnit.h"
#include "catalogue/SelectArchivesTypeFormUnit.h"
#include "catalogue/SelectArchivesTypeRootFormUnit.h"
#include "controls/SelectItemFormUnit.h"
#include "controls/KXDBEditUnit.h"
#include "controls/ModalUnit.h"
#include "data/EngineUnit.h"
#include "data/KXFun.h"
#include "data/SessionUnit.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QApplication>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>
#include <memory>

using namespace ArchiveTypeLogic;

namespace {
// Inserts one category row whose parent is derived from the code in three-character steps. A
// three-character code sits under kRootCode, and a longer one under the code minus its last three
// characters, so "001005007" gets parent "001005". With no order given, ORDER_ID is the number in
// the last three characters: "007" gives 7, while "A01" gives 0 because toInt fails. Every value
// goes through Engine::QuotedStr, so a code holding a quote stays inside its literal. A failed
// QVERIFY returns only from this helper, not from the test.
void addType(const QString &code, const QString &name, int order = 0)
{
    const QString prior = code.size() == 3 ? kRootCode : code.left(code.size() - 3);
    if (order == 0)
        order = code.right(3).toInt();
    QVERIFY(ExecSQL(kDatabaseName, QStringLiteral("INSERT INTO KX_ARCHIVE_TYPE_TABLE(ARCHIVE_TYPE_ID,PRIOR_ID,"
                                                  "ARCHIVE_TYPE_NAME,ORDER_ID) VALUES(%1,%2,%3,%4)")
                                       .arg(Engine::QuotedStr(code), Engine::QuotedStr(prior), Engine::QuotedStr(name),
                                            QString::number(order))));
}

void addTypes(const QStringList &codes)
{
    // Each seeded category is named "类别" followed by its code; later checks rely on this, for
    // example expecting "类别002" in the edit field.
    for (const QString &code : codes)
        addType(code, QStringLiteral("类别") + code);
}

// Lists the codes of a node's direct children in tree order, writing "temp" for the placeholder
// child. A branch that was never opened therefore reads {"temp"}, and a loaded one reads its real
// codes.
QStringList childCodes(const QTreeWidgetItem *node)
{
    QStringList codes;
    for (int i = 0; i < node->childCount(); ++i)
        codes << (TKXTreeView::IsPlaceholder(node->child(i)) ? QStringLiteral("temp")
                                                             : TKXTreeView::NodeCode(node->child(i)));
    return codes;
}

// The category window, shown for a user with every right on it.
std::unique_ptr<TArchiveTypeForm> openTypeForm(TestEnv &env)
{
    env.grant(UserID, 1, 1);
    auto form = std::make_unique<TArchiveTypeForm>();
    // The unique_ptr owns the window, so delete-on-close is turned off; otherwise closing the
    // window would free it while the pointer still holds it.
    form->setAttribute(Qt::WA_DeleteOnClose, false);
    form->show();
    return form;
}

// Returns PRIOR_ID, name, ORDER_ID and CREATE_NAME joined with '|', for example "G001|文书档案|1|测试员".
// A code with no row yields an empty list and so an empty string, which is how deletions are
// checked.
QString typeRow(const QString &code)
{
    const QVariantList row = GetSQLRow(kDatabaseName, "SELECT PRIOR_ID,ARCHIVE_TYPE_NAME,ORDER_ID,CREATE_NAME FROM "
                                                      "KX_ARCHIVE_TYPE_TABLE WHERE ARCHIVE_TYPE_ID = "
                                                          + Engine::QuotedStr(code))
                                 .toList();
    QStringList texts;
    for (const QVariant &v : row)
        texts << v.toString();
    return texts.join(u'|');
}

// Adds a category under the selected node through the window.
bool addInWindow(TArchiveTypeForm &form, const QString &name, const QString &order = {})
{
    form.button_add->click();
    // A refused add never enters editing, so the helper reports false without typing anything.
    if (!form.Query->IsEditing())
        return false;
    TypeInto(form.KXDBEdit1, name);
    if (!order.isEmpty())
        TypeInto(form.KXDBEdit2, order);
    // True only when saving leaves editing mode. A failed check keeps the row open and returns
    // false, so the caller must press cancel before the next command.
    form.button_save->click();
    return !form.Query->IsEditing();
}

// The category window's tree: root with a placeholder, queries set by the opened node.
void setUpCategoryTree(TKXTreeView &tree)
{
    tree.RootCode = kRootCode;
    tree.RootName = kRootName;
    // The root is built with a child-count query, so it gets a placeholder only when it has rows
    // beneath it.
    tree.SetNodeSql(TKXTreeView::ChildCountSql, QString(), QStringLiteral("A"), QString());
    // Connecting nodeExpanding to SetCategorySql sets the child query for each node just before it
    // is opened. This must happen before BuildTree so that every later expansion is covered.
    QObject::connect(&tree, &TKXTreeView::nodeExpanding, &tree, &TKXTreeView::SetCategorySql);
    tree.BuildTree();
}
} // namespace

// Qt Test runs the private slots in declaration order. Each *_data slot supplies the rows for the
// slot of the same name without the suffix.
class TestCatalogue : public QObject {
    Q_OBJECT
private slots:
    void nextCode_data();
    void nextCode();
    void nextOrder();
    void addRefusals();
    void deleteRefusals();
    void templatesFollowFirstLevelCategory();
    void treeLoadsBranchesWhenOpened();
    void treeEditsInPlace();
    void treeMessages();
    void windowAddsCategories();
    void windowRefusesAdding();
    void windowEditsAndDeletes();
    void rootPicker();
    void rootPickerEmpty();
    void typePickerAdministratorAndRooted();
    void editPickerRefusesItsRoot();
    void optionDialogs_data();
    void optionDialogs();
    void optionDialogClosed();
};

void TestCatalogue::nextCode_data()
{
    // Each row gives the codes already stored, the parent to number under, and the code NextCode
    // should return; an empty string means no code is left.
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QString>("expected");
    QTest::newRow("first") << QStringList{} << kRootCode << "001";
    // The new serial is one above the highest one in use, and gaps are never refilled: with 001
    // and 003 stored, 003 + 1 gives "004".
    QTest::newRow("after 002 deleted") << QStringList{"001", "003"} << kRootCode << "004";
    QTest::newRow("after 003 deleted") << QStringList{"001", "002"} << kRootCode << "003";
    // A parent with no children starts at its own code followed by "001".
    QTest::newRow("first child of 003001") << QStringList{"003", "003001"} << "003001" << "003001001";
    // The serial query is scoped by parent: another branch's children never count.
    QTest::newRow("other parents") << QStringList{"001", "002", "001001", "001002"} << "002" << "002001";
    QTest::newRow("level 3 under level 2") << QStringList{"001", "001005", "001005007"} << "001005"
                                           << "001005008";
    // A non-numeric code does not count toward the highest serial, so 001 alone decides and the
    // result is "002".
    QTest::newRow("a code that is no number") << QStringList{"001", "A01"} << kRootCode << "002";
    // Once 999 is used under a parent there is no next three-digit serial, whatever gaps remain
    // below it.
    QTest::newRow("999 used") << QStringList{"001", "999"} << kRootCode << QString();
    QTest::newRow("999 used below") << QStringList{"002", "002999"} << "002" << QString();
}

// Each row starts from a fresh TestEnv, so rows never see one another's categories.
void TestCatalogue::nextCode()
{
    QFETCH(QStringList, stored);
    QFETCH(QString, parent);
    QFETCH(QString, expected);
    TestEnv env;
    addTypes(stored);
    QCOMPARE(NextCode(parent), expected);
}

// NextOrder is one above the largest ORDER_ID among the parent's direct children, and 1 when there
// are none. Here the root's children hold orders 5 and 2, giving 6; 001 holds 9, giving 10; 002
// has no children, giving 1.
void TestCatalogue::nextOrder()
{
    TestEnv env;
    QCOMPARE(NextOrder(kRootCode), 1);
    addType("001", "甲", 5);
    addType("002", "乙", 2);
    addType("001001", "丙", 9);
    QCOMPARE(NextOrder(kRootCode), 6);
    QCOMPARE(NextOrder("001"), 10);
    QCOMPARE(NextOrder("002"), 1);
}

void TestCatalogue::addRefusals()
{
    // An empty string from AddRefusal means adding is allowed. 001001001 is at level 3 and may
    // still take a child, while the level-4 code is refused. 002 is refused because 002999 already
    // uses its last serial.
    TestEnv env;
    addTypes({"001", "001001", "001001001", "001001001001", "002", "002999"});
    QCOMPARE(AddRefusal(kRootCode), QString());
    QCOMPARE(AddRefusal("001001001"), QString());
    QCOMPARE(AddRefusal("001001001001"), QString("挡案类别只能有四级"));
    QCOMPARE(AddRefusal("002"), QString("该档案类别下的类别编号已用到999，不能再增加下级档案类别"));
}

void TestCatalogue::deleteRefusals()
{
    TestEnv env;
    // 001 has a child in the table, 003 has a record in the master table, and 004 has a record in
    // the second master table; each of these cases must refuse.
    addTypes({"001", "001001", "002", "003", "004"});
    QVERIFY(ExecSQL(kDatabaseName, "INSERT INTO KX_ARCHIVE_MASTER_TABLE(ARCHIVE_RECORD_ID,ARCHIVE_TYPE_ID) "
                                   "VALUES('A1','003')"));
    QVERIFY(ExecSQL(kDatabaseName, "INSERT INTO KX_TARCHIVE_MASTER_TABLE(ARCHIVE_RECORD_ID,ARCHIVE_TYPE_ID) "
                                   "VALUES('A2','004')"));
    QCOMPARE(DeleteRefusal(kRootCode, true), QString("根节点不能删除"));
    // Children in the table refuse even when the tree never read them.
    QCOMPARE(DeleteRefusal("001", false), QString("请先删除该挡案类别的下级档案类别"));
    // The flag alone refuses with the child message: 002 has no child rows, yet true refuses here
    // while false passes at the end.
    QCOMPARE(DeleteRefusal("002", true), QString("请先删除该挡案类别的下级档案类别"));
    QCOMPARE(DeleteRefusal("003", false), QString("档案数据库中有对该档案类别的档案记录，该档案类别不能删除"));
    QCOMPARE(DeleteRefusal("004", false), QString("档案数据库中有对该档案类别的档案记录，该档案类别不能删除"));
    // An archive of a subcategory does not hold the category itself (exact code match).
    QCOMPARE(DeleteRefusal("001001", false), QString());
    QCOMPARE(DeleteRefusal("002", false), QString());
}

void TestCatalogue::templatesFollowFirstLevelCategory()
{
    TestEnv env;
    const QDir data(DataPath);
    // Each source file holds its own name as content, so a copied template can be traced back to
    // the source it came from.
    for (const char *source : {"200700000007", "200700000008", "200700000009", "200700000011"}) {
        QFile f(data.filePath(source));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(source);
    }
    // A template already registered under the index is kept as it is.
    QVERIFY(ExecSQL(kDatabaseName, "INSERT INTO SYS_PRINT_NAME_TABLE(PRINT_INDEX,PRINT_ID,PRINT_NAME,PRINT_TYPE) "
                                   "VALUES('005Q','005Q','自定','M')"));
    // CreateTemplates registers the first-level category's rows and copies their sources into the
    // data folder, but leaves the existing 005Q row untouched.
    CreateTemplates("005");
    auto rows = OpenSQL(kDatabaseName, "SELECT PRINT_INDEX,PRINT_NAME,PRINT_TYPE FROM SYS_PRINT_NAME_TABLE "
                                       "ORDER BY PRINT_INDEX");
    QStringList got;
    while (rows->next())
        got << rows->value(0).toString() + u'|' + rows->value(1).toString() + u'|' + rows->value(2).toString();
    // "N" has no source file and is left out.
    QCOMPARE(got, (QStringList{"005|档案资料|M", "005D|档案明细资料报表|MD", "005L|档案借阅资料|M", "005Q|自定|M"}));
    QFile copy(data.filePath("005L"));
    QVERIFY(copy.open(QIODevice::ReadOnly));
    // The 005L copy carries the bytes of source 200700000011, so that source feeds the L template.
    QCOMPARE(copy.readAll(), QByteArray("200700000011"));
    // The pre-registered 005Q row gets no file, since CreateTemplates did not replace it.
    QVERIFY(!data.exists("005Q"));

    // This row's PRINT_ID climbs out of the data folder. The file created at the environment root
    // below must survive DeleteTemplates.
    QVERIFY(ExecSQL(kDatabaseName, "INSERT INTO SYS_PRINT_NAME_TABLE(PRINT_INDEX,PRINT_ID,PRINT_NAME,PRINT_TYPE) "
                                   "VALUES('006','../outside','x','M')"));
    // Rows naming the program's own files (a restored or edited database): only names of the
    // template form are removed, never the live database or a shipped source.
    QVERIFY(ExecSQL(kDatabaseName, "INSERT INTO SYS_PRINT_NAME_TABLE(PRINT_INDEX,PRINT_ID,PRINT_NAME,PRINT_TYPE) "
                                   "VALUES('006N','" + kDatabaseFileName + "','x','M'), ('006L','200700000007','x','M'), "
                                   "('006D','notes.txt','x','M')"));
    QFile notes(data.filePath("notes.txt"));
    QVERIFY(notes.open(QIODevice::WriteOnly));
    notes.close();
    // On a server the data folder holds no database file: one of its name stands in for it.
    if (TestEnv::OnServer()) {
        QFile database(data.filePath(kDatabaseFileName));
        QVERIFY(database.open(QIODevice::WriteOnly));
    }
    QVERIFY(data.exists(kDatabaseFileName));
    QFile outside(QDir(env.root()).filePath("outside"));
    QVERIFY(outside.open(QIODevice::WriteOnly));
    outside.close();
    DeleteTemplates("005");
    DeleteTemplates("006");
    // Every row of both indexes is removed from the table, even though most of the named files
    // stay on disk.
    QCOMPARE(GetSQLNumber(kDatabaseName, "SELECT COUNT(*) FROM SYS_PRINT_NAME_TABLE"), 0.0);
    for (const char *file : {"005", "005D", "005L"})
        QVERIFY(!data.exists(file));
    // A stored name never reaches outside the data folder.
    QVERIFY(outside.exists());
    QVERIFY(data.exists("200700000007"));
    QVERIFY(data.exists(kDatabaseFileName));
    QVERIFY(data.exists("notes.txt"));
    // A query still succeeds, which shows the database file itself was not removed.
    QCOMPARE(GetSQLNumber(kDatabaseName, "SELECT COUNT(*) FROM SYS_USER_TABLE"), 0.0); // the database still answers
}

void TestCatalogue::treeLoadsBranchesWhenOpened()
{
    TestEnv env;
    // The orders are set against code order, 002 before 001, so the expected child list proves
    // that children sort by ORDER_ID and not by code.
    addType("002", "乙", 1);
    addType("001", "甲", 2);
    addTypes({"001001", "001001001", "001001001001"});
    TKXTreeView tree;
    setUpCategoryTree(tree);
    QCOMPARE(tree.topLevelItemCount(), 1);
    QTreeWidgetItem *root = tree.topLevelItem(0);
    QCOMPARE(TKXTreeView::NodeCode(root), kRootCode);
    QCOMPARE(root->text(0), QString("档案类别"));
    // Straight after BuildTree only the root exists, with a placeholder standing in for its unread
    // children.
    QCOMPARE(childCodes(root), QStringList{"temp"});

    // Rows written after the tree was built show: branches are read when they are opened.
    addType("003", "丙", 3);
    root->setExpanded(true);
    QCOMPARE(childCodes(root), (QStringList{"002", "001", "003"}));
    QTreeWidgetItem *first = tree.FindNode("001");
    QCOMPARE(childCodes(first), QStringList{"temp"});
    // 002 has no rows beneath it, so it gets neither a placeholder nor an expand mark, and it
    // shows the leaf image.
    QVERIFY(tree.FindNode("002")->childCount() == 0);
    QCOMPARE(TKXTreeView::ImageIndex(tree.FindNode("002")), int(TKXTreeView::ImageLeaf));
    QCOMPARE(TKXTreeView::ImageIndex(first), int(TKXTreeView::ImageClosed));
    // Grandchildren are not read until their own parent is opened.
    QVERIFY(!tree.FindNode("001001"));

    first->setExpanded(true);
    QCOMPARE(TKXTreeView::ImageIndex(first), int(TKXTreeView::ImageOpened));
    tree.FindNode("001001")->setExpanded(true);
    QTreeWidgetItem *level3 = tree.FindNode("001001001");
    QCOMPARE(childCodes(level3), QStringList{"temp"});
    level3->setExpanded(true);
    // Level-4 categories never carry an expand mark.
    QTreeWidgetItem *level4 = tree.FindNode("001001001001");
    QCOMPARE(TKXTreeView::NodeLevel(level4), 4);
    QCOMPARE(level4->childCount(), 0);
    // TopCode climbs from a level-4 node all the way to the tree's root code.
    QCOMPARE(tree.TopCode(level4), kRootCode);

    first->setExpanded(false);
    QCOMPARE(TKXTreeView::ImageIndex(first), int(TKXTreeView::ImageClosed));
    // Opening again reads nothing twice.
    first->setExpanded(true);
    // The placeholder was replaced on the first opening, so reopening leaves the single real child
    // without duplicates.
    QCOMPARE(childCodes(first), QStringList{"001001"});
}

void TestCatalogue::treeEditsInPlace()
{
    TestEnv env;
    addTypes({"001", "002", "002001"});
    TKXTreeView tree;
    setUpCategoryTree(tree);
    QTreeWidgetItem *root = tree.topLevelItem(0);
    root->setExpanded(true);
    QTreeWidgetItem *unopened = tree.FindNode("002");
    // A parent that was never opened shows the new child when it is.
    QVERIFY(!tree.AddChildNode(unopened, "新", "002002"));
    QCOMPARE(childCodes(unopened), QStringList{"temp"});
    // An opened parent gets the child appended, whatever its order.
    QTreeWidgetItem *added = tree.AddChildNode(root, "新类", "000");
    QVERIFY(added);
    QCOMPARE(childCodes(root), (QStringList{"001", "002", "000"}));
    QTreeWidgetItem *leaf = tree.FindNode("001");
    QVERIFY(tree.AddChildNode(leaf, "子", "001001"));
    // A leaf that gains a child switches to the opened image.
    QCOMPARE(TKXTreeView::ImageIndex(leaf), int(TKXTreeView::ImageOpened));

    tree.RenameNodes("001001", "改名");
    QCOMPARE(tree.FindNode("001001")->text(0), QString("改名"));
    QCOMPARE(TKXTreeView::NodeName(tree.FindNode("001001")), QString("改名"));

    // Without the flag, a node that still has children is refused and a message is shown.
    QVERIFY(!tree.DeleteNode(leaf, false));
    QCOMPARE(env.ui.last(), QString("请先删除该节点的子节点"));
    QVERIFY(tree.DeleteNode(tree.FindNode("001001"), false));
    // Removing the last child turns the parent back into a leaf.
    QCOMPARE(TKXTreeView::ImageIndex(leaf), int(TKXTreeView::ImageLeaf));
    // With the flag set, 002 is removed although it still holds its placeholder.
    QVERIFY(tree.DeleteNode(unopened, true));
    QVERIFY(!tree.FindNode("002"));
}

void TestCatalogue::treeMessages()
{
    TestEnv env;
    TKXTreeView tree;
    // Neither RootCode nor RootName is set, so BuildTree refuses and reports it.
    tree.BuildTree();
    QCOMPARE(env.ui.last(), QString("没有节点ID或没有节点名称，不能建立节点"));
    QVERIFY(!tree.AddChildNode(nullptr, "x", "001"));
    QCOMPARE(env.ui.last(), QString("必须有头节点数据及未节点数据"));
    tree.SetNodeSql(TKXTreeView::ChildSql, kChildSql, "C", kOrderClause);
    tree.LoadChildren(nullptr);
    QCOMPARE(env.ui.last(), QString("节点空"));

    // A quote in a code stays inside its literal.
    addType("00'", "引号", 1);
    // The root code "G001" matches the PRIOR_ID that addType stored for the three-character code
    // "00'".
    tree.RootCode = "G001";
    tree.RootName = "根";
    // With empty count settings the root is built, but children come only from the explicit
    // LoadChildren below.
    tree.SetNodeSql(TKXTreeView::ChildCountSql, QString(), QString(), QString());
    tree.BuildTree();
    tree.SetNodeSql(TKXTreeView::ChildSql, kChildSql, "C", kOrderClause);
    tree.LoadChildren(tree.topLevelItem(0));
    QCOMPARE(childCodes(tree.topLevelItem(0)), QStringList{"00'"});
}

void TestCatalogue::windowAddsCategories()
{
    TestEnv env;
    // An empty source file is created, because the save below is expected to register the "001"
    // template and copy a file named 001 into the data folder.
    QFile source(QDir(DataPath).filePath("200700000007"));
    QVERIFY(source.open(QIODevice::WriteOnly));
    source.close();
    auto form = openTypeForm(env);
    QCOMPARE(form->windowTitle(), QString("档案类别录入编辑窗口"));
    QVERIFY(form->button_print->isEnabled());
    QTreeWidgetItem *root = form->KXTreeView->topLevelItem(0);
    // The window opens with the root selected.
    QCOMPARE(form->KXTreeView->SelectedNode(), root);

    form->button_add->click();
    QVERIFY(form->Query->IsEditing());
    // The tree cannot change its selection while a row is edited.
    QVERIFY(!form->Panel2->isEnabled());
    // The order field is prefilled with NextOrder of the selected parent, which is 1 in an empty
    // table.
    QCOMPARE(form->KXDBEdit2->text(), QString("1"));
    TypeInto(form->KXDBEdit1, "文书档案");
    form->button_save->click();
    QVERIFY(!form->Query->IsEditing());
    QVERIFY(form->Panel2->isEnabled());
    // CREATE_NAME receives the test user's name, and PRIOR_ID receives the root code.
    QCOMPARE(typeRow("001"), QString("G001|文书档案|1|测试员"));
    // The root was never opened: it opens, reading its children, and the new one is selected.
    QVERIFY(root->isExpanded());
    QCOMPARE(childCodes(root), QStringList{"001"});
    QCOMPARE(form->KXTreeView->SelectedNode(), form->KXTreeView->FindNode("001"));
    QCOMPARE(form->KXDBEdit1->text(), QString("文书档案"));
    QCOMPARE(GetSQLString(kDatabaseName, "SELECT PRINT_NAME FROM SYS_PRINT_NAME_TABLE WHERE PRINT_INDEX='001'"),
             QString("档案资料"));
    QVERIFY(QFile::exists(QDir(DataPath).filePath("001")));

    form->KXTreeView->setCurrentItem(root);
    // No order is typed, so the prefilled NextOrder value 2 is saved, and the code is the next
    // serial, 002.
    QVERIFY(addInWindow(*form, "科技档案"));
    QCOMPARE(typeRow("002"), QString("G001|科技档案|2|测试员"));
    // An opened parent shows the new child at once, selected.
    QCOMPARE(childCodes(root), (QStringList{"001", "002"}));
    QCOMPARE(form->KXTreeView->SelectedNode(), form->KXTreeView->FindNode("002"));

    form->KXTreeView->setCurrentItem(form->KXTreeView->FindNode("001"));
    QCOMPARE(form->KXDBEdit1->text(), QString("文书档案"));
    // Order 1 is free under 001 because 001 has no children yet.
    QVERIFY(addInWindow(*form, "合同", "1"));
    QCOMPARE(typeRow("001001"), QString("001|合同|1|测试员"));
    // Only first-level categories own report templates.
    QCOMPARE(GetSQLNumber(kDatabaseName, "SELECT COUNT(*) FROM SYS_PRINT_NAME_TABLE WHERE PRINT_INDEX LIKE '001001%'"),
             0.0);

    // Siblings may not share an order number; other parents' children may.
    form->KXTreeView->setCurrentItem(root);
    // Order 2 already belongs to 002 under the root, so saving fails, focus moves to the order
    // field, and the row stays in editing.
    QVERIFY(!addInWindow(*form, "重复", "2"));
    QCOMPARE(env.ui.last(), QString("序号重复"));
    QCOMPARE(form->focusWidget(), form->KXDBEdit2);
    form->button_cancel->click();
    QCOMPARE(GetSQLNumber(kDatabaseName, "SELECT COUNT(*) FROM KX_ARCHIVE_TYPE_TABLE"), 3.0);

    // Name and order number are both required.
    form->button_add->click();
    form->button_save->click();
    QCOMPARE(env.ui.last(), QString("档案类别必须有一个值"));
    TypeInto(form->KXDBEdit1, "无序号");
    form->KXDBEdit2->setFocus();
    form->KXDBEdit2->selectAll();
    // The prefilled order is deleted, so only the order field is left empty.
    QTest::keyClick(form->KXDBEdit2, Qt::Key_Delete);
    form->button_save->click();
    QCOMPARE(env.ui.last(), QString("序号必须有一个值"));
    QVERIFY(form->Query->IsEditing());
    form->button_cancel->click();
    QCOMPARE(GetSQLNumber(kDatabaseName, "SELECT COUNT(*) FROM KX_ARCHIVE_TYPE_TABLE"), 3.0);
    env.ui.clear();
    // Order 9 is accepted, and the code is still the next serial, 003, whatever the order number.
    QVERIFY(addInWindow(*form, "照片档案", "9"));
    QCOMPARE(typeRow("003"), QString("G001|照片档案|9|测试员"));
}

void TestCatalogue::windowRefusesAdding()
{
    TestEnv env;
    addTypes({"001", "001001", "001001001", "001001001001", "999"});
    auto form = openTypeForm(env);
    TKXTreeView *tree = form->KXTreeView;
    // With no node selected, the add command refuses at once.
    tree->setCurrentItem(nullptr);
    form->button_add->click();
    QCOMPARE(env.ui.last(), QString("必须选择一个节点"));

    tree->setCurrentItem(tree->topLevelItem(0));
    // The root already holds code 999, so adding under it is refused before editing starts.
    form->button_add->click();
    QCOMPARE(env.ui.last(), QString("该档案类别下的类别编号已用到999，不能再增加下级档案类别"));
    QVERIFY(!form->Query->IsEditing());

    // Opening each level in turn is what makes the level-4 node exist in the tree.
    for (const char *code : {"G001", "001", "001001", "001001001"})
        tree->FindNode(code)->setExpanded(true);
    QTreeWidgetItem *level4 = tree->FindNode("001001001001");
    QCOMPARE(level4->childCount(), 0);
    tree->setCurrentItem(level4);
    form->button_add->click();
    QCOMPARE(env.ui.last(), QString("挡案类别只能有四级"));
    QVERIFY(!form->Query->IsEditing());
    // Neither refusal wrote a row: the five seeded categories remain.
    QCOMPARE(GetSQLNumber(kDatabaseName, "SELECT COUNT(*) FROM KX_ARCHIVE_TYPE_TABLE"), 5.0);
}

void TestCatalogue::windowEditsAndDeletes()
{
    TestEnv env;
    addTypes({"001", "002", "002001", "003"});
    QVERIFY(ExecSQL(kDatabaseName, "INSERT INTO KX_ARCHIVE_MASTER_TABLE(ARCHIVE_RECORD_ID,ARCHIVE_TYPE_ID) "
                                   "VALUES('A1','003')"));
    // A registered 001L template with its file is seeded, so that deleting category 001 can be
    // shown to remove both.
    QVERIFY(ExecSQL(kDatabaseName, "INSERT INTO SYS_PRINT_NAME_TABLE(PRINT_INDEX,PRINT_ID,PRINT_NAME,PRINT_TYPE) "
                                   "VALUES('001L','001L','档案借阅资料','M')"));
    QFile templ(QDir(DataPath).filePath("001L"));
    QVERIFY(templ.open(QIODevice::WriteOnly));
    templ.close();
    auto form = openTypeForm(env);
    TKXTreeView *tree = form->KXTreeView;
    QTreeWidgetItem *root = tree->topLevelItem(0);
    root->setExpanded(true);

    // The root is still the selected node, so the delete command meets the root refusal.
    form->button_delete->click();
    QCOMPARE(env.ui.last(), QString("根节点不能删除"));
    tree->setCurrentItem(tree->FindNode("002"));
    form->button_delete->click();
    QCOMPARE(env.ui.last(), QString("请先删除该挡案类别的下级档案类别"));
    tree->setCurrentItem(tree->FindNode("003"));
    form->button_delete->click();
    QCOMPARE(env.ui.last(), QString("档案数据库中有对该档案类别的档案记录，该档案类别不能删除"));
    QCOMPARE(GetSQLNumber(kDatabaseName, "SELECT COUNT(*) FROM KX_ARCHIVE_TYPE_TABLE"), 4.0);

    // Editing renames the node in place.
    tree->setCurrentItem(tree->FindNode("001"));
    form->button_edit->click();
    QVERIFY(form->Query->IsEditing());
    TypeInto(form->KXDBEdit1, "新名称");
    form->button_save->click();
    QCOMPARE(tree->FindNode("001")->text(0), QString("新名称"));
    // Saving an edit stamps EDIT_NAME with the current user.
    QCOMPARE(GetSQLString(kDatabaseName, "SELECT EDIT_NAME FROM KX_ARCHIVE_TYPE_TABLE WHERE ARCHIVE_TYPE_ID='001'"),
             QString("测试员"));

    // Declining the confirmation keeps everything.
    env.ui.clear();
    // The queued false answers the delete confirmation with no.
    env.ui.answers.enqueue(false);
    form->button_delete->click();
    QVERIFY(env.ui.last().startsWith("请确认是否删除"));
    QVERIFY(tree->FindNode("001"));
    QVERIFY(templ.exists());

    // After a child was added it is the node selected in the tree, and what the commands act on.
    tree->setCurrentItem(tree->FindNode("002"));
    // 002 already has the child 002001, so the new child gets code 002002.
    QVERIFY(addInWindow(*form, "子类"));
    QCOMPARE(form->KXDBEdit1->text(), QString("子类"));
    QCOMPARE(tree->SelectedNode(), tree->FindNode("002002"));
    form->button_edit->click();
    QCOMPARE(form->KXDBEdit1->text(), QString("子类"));
    form->button_cancel->click();
    tree->setCurrentItem(tree->FindNode("002"));
    // Reselecting 002 makes the edit command load 002's own row again.
    form->button_edit->click();
    QCOMPARE(form->KXDBEdit1->text(), QString("类别002"));
    form->button_cancel->click();
    tree->setCurrentItem(tree->FindNode("001"));
    // No answer is queued this time, and the deletion of 001 goes ahead.
    form->button_delete->click();
    QVERIFY(!tree->FindNode("001"));
    QCOMPARE(typeRow("001"), QString());
    QVERIFY(!templ.exists());
    QCOMPARE(GetSQLNumber(kDatabaseName, "SELECT COUNT(*) FROM SYS_PRINT_NAME_TABLE"), 0.0);
    // The removed node leaves its siblings in their original order.
    QCOMPARE(childCodes(root), (QStringList{"002", "003"}));
}

void TestCatalogue::rootPicker()
{
    TestEnv env;
    // The orders are set against code order, so the list below follows ORDER_ID.
    addType("002", "乙", 1);
    addType("001", "甲", 2);
    addType("001001", "子", 1);
    TSelectArchivesTypeRootForm picker;
    QCOMPARE(childCodes(picker.KXTreeView->invisibleRootItem()), (QStringList{"002", "001"}));
    // The first-level categories cannot be opened here.
    QCOMPARE(picker.KXTreeView->topLevelItem(1)->childCount(), 0);
    // The root picker has no close button.
    QVERIFY(!picker.button_close);
    OnNextModal([](QDialog *d) {
        auto *p = static_cast<TSelectArchivesTypeRootForm *>(d);
        p->reject(); // no way out without a choice
        // After the ignored reject, the picker accepts only once a category is chosen and OK is
        // pressed.
        p->KXTreeView->setCurrentItem(p->KXTreeView->topLevelItem(1));
        p->findChild<QPushButton *>("button_ok")->click();
    });
    QCOMPARE(ExecModal(&picker), int(QDialog::Accepted));
    QCOMPARE(picker.SelectedIndex(), 1);
    QCOMPARE(picker.SelectedCode(), QString("001"));
    QCOMPARE(picker.SelectedName(), QString("甲"));

    // Enter takes the selected category, so the keyboard alone will do.
    OnNextModal([](QDialog *d) {
        auto *p = static_cast<TSelectArchivesTypeRootForm *>(d);
        QVERIFY(QTest::qWaitForWindowActive(p));
        p->KXTreeView->setFocus();
        // Down then Up lands on the first row whichever of the two rows was selected before: from
        // row 1, Down stays and Up goes to row 0; from row 0, Down goes to row 1 and Up comes
        // back.
        QTest::keyClick(p->KXTreeView, Qt::Key_Down);
        QTest::keyClick(p->KXTreeView, Qt::Key_Up);
        QTest::keyClick(p->KXTreeView, Qt::Key_Return);
    });
    QCOMPARE(ExecModal(&picker), int(QDialog::Accepted));
    QCOMPARE(picker.SelectedCode(), QString("002"));
}

void TestCatalogue::rootPickerEmpty()
{
    TestEnv env;
    TSelectArchivesTypeRootForm picker;
    QCOMPARE(picker.KXTreeView->topLevelItemCount(), 0);
    OnNextModal([&env](QDialog *d) {
        // Pressing OK with nothing to choose reports an error and keeps the dialog open. It then
        // ends as Rejected through reject.
        static_cast<TSelectArchivesTypeRootForm *>(d)->button_okClick();
        QCOMPARE(env.ui.last(), QString("必须选择一个档案类别节点"));
        d->reject();
    });
    QCOMPARE(ExecModal(&picker), int(QDialog::Rejected));
}

void TestCatalogue::typePickerAdministratorAndRooted()
{
    TestEnv env;
    addTypes({"001", "001001", "001001001", "002"});
    TSelectArchivesTypeForm picker;
    // This global switches the picker to administrator mode, where SetRoot still lists every
    // first-level category.
    IsSystemUser = true;
    picker.SetRoot("001", "类别001");
    QCOMPARE(childCodes(picker.KXTreeView->invisibleRootItem()), (QStringList{"001", "002"}));
    QCOMPARE(childCodes(picker.KXTreeView->topLevelItem(0)), QStringList{"temp"});
    picker.KXTreeView->topLevelItem(0)->setExpanded(true);
    QTreeWidgetItem *node = picker.KXTreeView->FindNode("001001");
    QCOMPARE(TKXTreeView::ImageIndex(node), 1);
    picker.KXTreeView->setCurrentItem(node);
    QString name, condition;
    OnNextModal([](QDialog *d) { static_cast<TSelectArchivesTypeForm *>(d)->button_ok->click(); });
    // Choosing OK makes PickArchiveType return false and fill in both the name and the type-code
    // condition built for the given prefix.
    QVERIFY(!PickArchiveType(&picker, name, condition, "A"));
    QCOMPARE(name, QString("类别001001"));
    QCOMPARE(condition, TypeCodeConditionOf("001001", "A"));
    // The administrator's tree is kept between uses.
    picker.SetRoot("002", "类别002");
    QVERIFY(picker.KXTreeView->FindNode("001001"));

    // A rooted tree, and for other users always rooted.
    IsSystemUser = false;
    picker.SetRoot("001", "类别001");
    QCOMPARE(picker.KXTreeView->topLevelItemCount(), 1);
    QCOMPARE(TKXTreeView::NodeCode(picker.KXTreeView->SelectedNode()), QString("001"));
    QCOMPARE(childCodes(picker.KXTreeView->topLevelItem(0)), QStringList{"temp"});
    OnNextModal([](QDialog *d) { static_cast<TSelectArchivesTypeForm *>(d)->button_close->click(); });
    name.clear();
    // Closing the dialog instead returns true and leaves the name untouched.
    QVERIFY(PickArchiveType(&picker, name, condition));
    QVERIFY(name.isEmpty());
}

void TestCatalogue::editPickerRefusesItsRoot()
{
    TestEnv env;
    addTypes({"001", "001001", "001001001"});
    TSelectArchivesTypeEditForm picker;
    // Before SetRoot, the edit picker's tree starts at the catalogue root.
    QCOMPARE(TKXTreeView::NodeCode(picker.KXTreeView->topLevelItem(0)), kRootCode);
    picker.SetRoot("001", "类别001");
    QTreeWidgetItem *root = picker.KXTreeView->topLevelItem(0);
    QCOMPARE(TKXTreeView::NodeCode(root), QString("001"));
    root->setExpanded(true);
    picker.KXTreeView->FindNode("001001")->setExpanded(true);
    QVERIFY(picker.KXTreeView->FindNode("001001001"));
    OnNextModal([&env](QDialog *d) {
        auto *p = static_cast<TSelectArchivesTypeEditForm *>(d);
        // The tree's own root cannot be chosen here; OK on it reports an error and keeps the
        // dialog open.
        p->KXTreeView->setCurrentItem(p->KXTreeView->topLevelItem(0));
        p->button_ok->click();
        QCOMPARE(env.ui.last(), QString("必须选择一个档案类别节点"));
        QTreeWidgetItem *node = p->KXTreeView->FindNode("001001001");
        p->KXTreeView->setCurrentItem(node);
        // A double-click on a node accepts the dialog with that node.
        emit p->KXTreeView->itemDoubleClicked(node, 0);
    });
    QCOMPARE(ExecModal(&picker), int(QDialog::Accepted));
    QCOMPARE(picker.SelectedCode(), QString("001001001"));
    // The same root keeps the opened tree.
    picker.SetRoot("001", "类别001");
    QVERIFY(picker.KXTreeView->FindNode("001001001"));
}

void TestCatalogue::optionDialogs_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("pick");
    QTest::addColumn<int>("height");
    // Each row gives the options, the zero-based option to click (-1 keeps the preselected first),
    // and the expected pixel height of the radio group for that many options.
    QTest::newRow("two, first") << QStringList{"不打印序号", "打印序号"} << -1 << 89;
    QTest::newRow("three, last") << QStringList{"a", "b", "c"} << 2 << 113;
    QTest::newRow("four, second") << QStringList{"a", "b", "c", "d"} << 1 << 129;
}

void TestCatalogue::optionDialogs()
{
    QFETCH(QStringList, options);
    QFETCH(int, pick);
    QFETCH(int, height);
    TestEnv env;
    TSelectItemForm form;
    form.setWindowTitle("打印选择窗口");
    form.SetItems(options);
    OnNextModal([pick](QDialog *d) {
        auto *f = static_cast<TSelectItemForm *>(d);
        QCOMPARE(f->ItemIndex(), 0); // the first is preselected
        if (pick >= 0)
            f->RadioGroup->findChild<QRadioButton *>(QStringLiteral("RadioButton%1").arg(pick + 1))->click();
        f->button_ok->click();
    });
    QCOMPARE(ExecModal(&form), int(QDialog::Accepted));
    // Choice is one-based: pick -1 gives 1, and pick 2 gives 3.
    QCOMPARE(form.Choice(), pick < 0 ? 1 : pick + 1);
    QCOMPARE(form.RadioGroup->height(), height);

    // The keyboard alone: the arrows choose, Enter confirms.
    OnNextModal([](QDialog *d) {
        auto *f = static_cast<TSelectItemForm *>(d);
        QVERIFY(QTest::qWaitForWindowActive(f));
        QWidget *focused = QApplication::focusWidget();
        QVERIFY(qobject_cast<QRadioButton *>(focused));
        QTest::keyClick(focused, Qt::Key_Down);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    });
    QCOMPARE(ExecModal(&form), int(QDialog::Accepted));
    // The dialog opens on the last choice; Down stops at the last option.
    QCOMPARE(form.Choice(), std::min(std::max(pick, 0) + 1, int(options.size()) - 1) + 1);
}

void TestCatalogue::optionDialogClosed()
{
    TestEnv env;
    TSelectItemQueryForm form;
    form.SetItems({"是", "否"});
    OnNextModal([](QDialog *d) { static_cast<TSelectItemQueryForm *>(d)->button_close->click(); });
    // Closing ends the dialog as Rejected, and Choice reports 0.
    QCOMPARE(ExecModal(&form), int(QDialog::Rejected));
    QCOMPARE(form.Choice(), 0);
}

// Creates the application object that the widgets need and runs every private slot of
// TestCatalogue.
QTEST_MAIN(TestCatalogue)
#include "tst_catalogue.moc"
