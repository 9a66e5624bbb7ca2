// Lending records of an archive: the colours of their state on a table of dates, the lending
// editor's checks, generated numbers, borrowers from the list, dates stored as ISO dates, and
// the rights of the lending program.
#include "app/StartupOffersLogic.h"
#include "controls/KXDBEditUnit.h"
#include "controls/KXNDBGridUnit.h"
#include "controls/ModalUnit.h"
#include "controls/SelectDateUnit.h"
#include "data/EngineUnit.h"
#include "data/KXFun.h"
#include "data/KXQueryUnit.h"
#include "data/SessionUnit.h"
#include "fields/SelectEditFormUnit.h"
#include "lending/EditArchivesLendFormUnit.h"
#include "lending/LendLogic.h"
#include "lending/SelectArchivesLendFormUnit.h"
#include "printing/SelectPrintTableFormUnit.h"
#include "records/ArchiveRegisterLogic.h"
#include "support/TestSupport.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>

#include <cmath>

using Lending::TLendState;

namespace {

void Exec(const QString &sql)
{
    if (!ExecSQL(kDatabaseName, sql))
        qFatal("%s", qPrintable(sql));
}

QString Value(const QString &sql) { return GetSQLString(kDatabaseName, sql); }

// Archives K1 and K2, and the register's query over them.
struct World {
    TestEnv env;
    TKXQuery archives;
    explicit World(bool autoNumber, bool lendingRight = true)
    {
        if (lendingRight)
            env.grant(UserID, 1, 7);
        SaveSetting("档案借阅编号", autoNumber ? "是" : "否");
        Exec("INSERT INTO KX_ARCHIVE_MASTER_TABLE(ARCHIVE_RECORD_ID,ARCHIVE_TYPE_ID,ARCHIVE_ID,ARCHIVE_NAME) VALUES"
             "('K1','001','WS-01','采购合同'),('K2','001','WS-02','销售合同')");
        Exec("INSERT INTO KX_LEND_NAME_TABLE(LEND_NAME) VALUES('李四')");
        archives.SetDatabaseName(kDatabaseName);
        ArchiveRegister::SetUpQuery(archives, {}, false);
        archives.SetSql(ArchiveRegister::ListSql("1 = 1") + ArchiveRegister::kDefaultSort);
        if (!archives.OpenQuery())
            qFatal("archives");
    }
};

// Shows the lending window of the world's current archive; steps run in it, then it closes.
void WithLendings(World &w, const std::function<void(TSelectArchivesLendForm &)> &steps)
{
    TSelectArchivesLendForm lendings;
    lendings.Master = TRecordMaster(&w.archives, "ARCHIVE_RECORD_ID", "ARCHIVE_ID", "ARCHIVE_NAME");
    OnNextModal([&](QDialog *) {
        steps(lendings);
        lendings.close();
    });
    ExecModal(&lendings);
}

// Answers the date picker with a date.
void PickOn(const QDate &date)
{
    OnNextModal([date](QDialog *d) {
        auto *form = static_cast<TDateForm *>(d);
        form->setDate(date);
        form->button_ok->click();
    });
}

} // namespace

class TestLending : public QObject {
    Q_OBJECT
private slots:
    void stateAndColours_data();
    void stateAndColours();
    void generatedNumbersAndChecks();
    void typedNumbersAndIsoDates();
    void rightsComeFromTheLendingProgram();
};

void TestLending::stateAndColours_data()
{
    QTest::addColumn<QString>("returned");
    QTest::addColumn<QString>("due");
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("background"); // -1: unchanged
    QTest::addColumn<int>("text");
    QTest::addColumn<int>("selectedText");
    const int none = -1;
    // today is 2024-03-10
    QTest::newRow("returned late") << "2024-03-20" << "2024-03-01" << int(TLendState::Returned) << none << none << none;
    QTest::newRow("returned, no due date") << "2024-03-01" << "" << int(TLendState::Returned) << none << none << none;
    QTest::newRow("open-ended") << "" << "" << int(TLendState::OpenEnded) << 0xFFD2FF << 0 << 0x9C009C;
    QTest::newRow("due tomorrow") << "" << "2024-03-11" << int(TLendState::InTime) << none << none << none;
    QTest::newRow("due today") << "" << "2024-03-10" << int(TLendState::Overdue) << 0xFFCACA << 0 << 0xB00000;
    QTest::newRow("due last year") << "" << "2023-12-31" << int(TLendState::Overdue) << 0xFFCACA << 0 << 0xB00000;
}

void TestLending::stateAndColours()
{
    QFETCH(QString, returned);
    QFETCH(QString, due);
    QFETCH(int, state);
    QFETCH(int, background);
    QFETCH(int, text);
    QFETCH(int, selectedText);
    const TLendState s = Lending::StateOf(returned, due, "2024-03-10");
    QCOMPARE(int(s), state);
    const Lending::TCellColours plain = Lending::CellColours(s, false);
    QCOMPARE(plain.HasBackground ? plain.Background : -1, background);
    QCOMPARE(plain.HasText ? plain.Text : -1, text);
    // A selected cell keeps its highlight; only the text takes the colour.
    const Lending::TCellColours selected = Lending::CellColours(s, true);
    QVERIFY(!selected.HasBackground);
    QCOMPARE(selected.HasText ? selected.Text : -1, selectedText);
    // And reads on every selection the grids show: focused (the default and the users' focus
    // colour) and not focused (a contrast of at least 4.5, as for body text).
    const auto luminance = [](int rgb) {
        auto channel = [](int c) {
            const double v = c / 255.0;
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(rgb >> 16 & 0xFF) + 0.7152 * channel(rgb >> 8 & 0xFF) + 0.0722 * channel(rgb & 0xFF);
    };
    if (selected.HasText) {
        for (int back : {0x00FFFF, FocusColor, TKXNDBGrid::kUnfocusedRow}) {
            const double a = luminance(selected.Text) + 0.05, b = luminance(back) + 0.05;
            QVERIFY2(std::max(a, b) / std::min(a, b) >= 4.5, qPrintable(QString::number(back, 16)));
        }
    }
}

void TestLending::generatedNumbersAndChecks()
{
    World w(true);
    const QString year = WorkDate.left(4);
    Exec("INSERT INTO KX_ARCHIVE_LEND_TABLE(LEND_ID,ARCHIVE_RECORD_ID,LEND_NAME,LEND_DATE) "
         "VALUES('" + year + "00000041','K2','王五','2020-01-01')");
    bool done = false;
    WithLendings(w, [&](TSelectArchivesLendForm &lendings) {
        QCOMPARE(lendings.windowTitle(), QString("档案借阅录入编辑窗口"));
        QCOMPARE(lendings.Label1->text(), QString("档案编号: WS-01  档案名称: 采购合同"));
        QCOMPARE(lendings.Query->RecordCount(), 0);
        OnNextModal([&](QDialog *dialog) {
            auto *editor = static_cast<TEditArchivesLendForm *>(dialog);
            // The number runs over every archive's lendings of the year and cannot be typed.
            QCOMPARE(lendings.Query->FieldText("LEND_ID"), year + "00000042");
            QVERIFY(editor->KXDBEdit1->isReadOnly());
            QVERIFY(!(editor->KXDBEdit1->focusPolicy() & Qt::TabFocus));
            QCOMPARE(lendings.Query->FieldText("LEND_DATE"), WorkDate);
            QTest::keyClick(editor, Qt::Key_F8);
            QCOMPARE(w.env.ui.last(), QString("必须输入借阅人员"));
            QCOMPARE(editor->focusWidget(), editor->KXDBComboEdit1);
            // The borrower comes from the list.
            OnNextModal([](QDialog *d) { static_cast<TSelectEditForm *>(d)->button_OkClick(); });
            editor->KXDBComboEdit1ButtonClick();
            QCOMPARE(lendings.Query->FieldText("LEND_NAME"), QString("李四"));
            PickOn(QDate(2001, 2, 3));
            editor->DateButtonClick(editor->KXDBComboEdit4, editor->KXDBEdit2);
            QTest::keyClick(editor, Qt::Key_F8);
            QCOMPARE(lendings.Query->state(), TKXQuery::State::Browse);
            editor->close();
        });
        lendings.button_addClick();
        // Printed with its archive through the category's templates.
        OnNextModal([](QDialog *d) {
            auto *form = qobject_cast<TSelectPrintTableForm *>(d);
            QVERIFY(form);
            QCOMPARE(form->RadioGroup->title(), QString("设置档案借阅报表(主从报表模版)"));
            form->Button_Close->click();
        });
        QTest::keyClick(&lendings, Qt::Key_F11);
        // Due long ago and not returned: drawn overdue.
        QStyleOptionViewItem option;
        lendings.DBGrid->OnApplyCellAttr(lendings.Query->Model()->index(0, 0), QString(), option);
        QCOMPARE(option.backgroundBrush.color().rgb() & 0xFFFFFF, 0xFFCACAu);
        done = true;
    });
    QVERIFY(done);
    QCOMPARE(Value("SELECT LEND_ID || ARCHIVE_RECORD_ID || LEND_NAME || RETURN_LIMIT_DATE || CREATE_NAME "
                   "FROM KX_ARCHIVE_LEND_TABLE WHERE ARCHIVE_RECORD_ID = 'K1'"),
             year + "00000042K1李四2001-02-03" + UserName);
}

void TestLending::typedNumbersAndIsoDates()
{
    World w(false);
    Exec("INSERT INTO KX_ARCHIVE_LEND_TABLE(LEND_ID,ARCHIVE_RECORD_ID,LEND_NAME,LEND_DATE) "
         "VALUES('L-1','K2','王五','2020-01-01')");
    bool done = false;
    WithLendings(w, [&](TSelectArchivesLendForm &lendings) {
        lendings.button_editClick();
        QCOMPARE(w.env.ui.last(), QString("没有档案资料"));
        OnNextModal([&](QDialog *dialog) {
            auto *editor = static_cast<TEditArchivesLendForm *>(dialog);
            TKXQuery *q = lendings.Query;
            QVERIFY(!editor->KXDBEdit1->isReadOnly());
            QTest::keyClick(editor, Qt::Key_F8);
            QCOMPARE(w.env.ui.last(), QString("必须输入借阅编号"));
            q->SetFieldText("LEND_ID", "L-1");
            q->SetFieldText("LEND_DATE", "");
            QTest::keyClick(editor, Qt::Key_F8);
            QCOMPARE(w.env.ui.last(), QString("必须选择借阅日期"));
            // Dates typed in another form are stored as ISO dates.
            q->SetFieldText("LEND_DATE", "2024/3/5");
            q->SetFieldText("LEND_NAME", "赵六");
            q->SetFieldText("RETURN_LIMIT_DATE", "2024/3/9");
            QTest::keyClick(editor, Qt::Key_F8);
            QCOMPARE(w.env.ui.last(), QString("借阅编号重复"));
            q->SetFieldText("LEND_ID", "L-2");
            QTest::keyClick(editor, Qt::Key_F8);
            QCOMPARE(q->state(), TKXQuery::State::Browse);
            // Returned: a return date before the lending date is taken as it is.
            QTest::keyClick(editor, Qt::Key_F6);
            q->SetFieldText("RETURN_DATE", "2024-03-01");
            QTest::keyClick(editor, Qt::Key_F8);
            QCOMPARE(q->state(), TKXQuery::State::Browse);
            editor->close();
        });
        lendings.button_addClick();
        done = true;
    });
    QVERIFY(done);
    QCOMPARE(Value("SELECT LEND_DATE || ' ' || RETURN_LIMIT_DATE || ' ' || RETURN_DATE FROM KX_ARCHIVE_LEND_TABLE "
                   "WHERE LEND_ID = 'L-2'"),
             QString("2024-03-05 2024-03-09 2024-03-01"));
    // The start-up reminder compares the stored dates: the lending still out since 2020 counts,
    // the returned one does not.
    Exec("UPDATE KX_ARCHIVE_LEND_TABLE SET RETURN_LIMIT_DATE = '2020-02-01' WHERE LEND_ID = 'L-1'");
    QCOMPARE(StartupOffers::OverdueCount(), 1);
}

void TestLending::rightsComeFromTheLendingProgram()
{
    // Rights on the register alone do not make lendings editable; the program is found, so the
    // window opens without a message.
    World w(false, false);
    w.env.grant(UserID, 1, 2);
    WithLendings(w, [&](TSelectArchivesLendForm &lendings) {
        QVERIFY(!lendings.button_add->isEnabled());
        QVERIFY(!lendings.button_delete->isEnabled());
    });
    QVERIFY(w.env.ui.messages.isEmpty());
    w.env.grant(UserID, 1, 7);
    WithLendings(w, [&](TSelectArchivesLendForm &lendings) { QVERIFY(lendings.button_add->isEnabled()); });
}

QTEST_MAIN(TestLending)
#include "tst_lending.moc"
