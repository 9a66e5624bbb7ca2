// The test fixtures themselves: an answer to a modal window whose check fails ends the test at
// once with the failing line, instead of leaving the window open until the test times out.
#include "controls/ModalUnit.h"
#include "support/TestSupport.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QProcess>
#include <QTest>

namespace {
// The child process runs this same test binary; a non-empty value of this variable is what lets
// the child functions run instead of skipping.
const char *kChildSwitch = "KX_TESTSUPPORT_CHILD";
}

// Each outer test starts the binary again for a single child function and judges it by its exit
// code and output, so the child's failure is checked without failing the outer run itself.
class TestSupportSelf : public QObject {
    Q_OBJECT
private slots:
    void failingAnswerEndsTheTest();
    void leftoverAnswerFailsItsTest();
    // Run only inside the child process started by the tests above.
    void childFailingAnswer();
    void childLeftoverAnswer();
};

namespace {
// Passes one function name as the argument, which QTest takes as the only test to run. Channels
// are merged so that readAll sees the FAIL line and its message in one stream. The caller owns the
// returned process.
QProcess *RunChild(const QString &function)
{
    auto *child = new QProcess;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kChildSwitch, "1");
    child->setProcessEnvironment(env);
    child->setProcessChannelMode(QProcess::MergedChannels);
    child->start(QCoreApplication::applicationFilePath(), {function});
    return child;
}
} // namespace

// The 30-second bound shows that the child ended on the failed check, well before the 60-second
// wait below would give up on a window left open.
void TestSupportSelf::failingAnswerEndsTheTest()
{
    QElapsedTimer clock;
    clock.start();
    std::unique_ptr<QProcess> child(RunChild("childFailingAnswer"));
    QVERIFY(child->waitForFinished(60000));
    const QString out = QString::fromUtf8(child->readAll());
    QVERIFY2(child->exitCode() != 0, qPrintable(out));
    QVERIFY2(out.contains("FAIL!  : TestSupportSelf::childFailingAnswer()"), qPrintable(out));
    // The failure has to carry this file's location, that of the check inside the answer, not some
    // place in the fixture.
    QVERIFY2(out.contains("tst_testsupport.cpp("), qPrintable(out));
    QVERIFY2(out.contains("the answer's own check"), qPrintable(out));
    QVERIFY(clock.elapsed() < 30000);
}

void TestSupportSelf::leftoverAnswerFailsItsTest()
{
    std::unique_ptr<QProcess> child(RunChild("childLeftoverAnswer"));
    QVERIFY(child->waitForFinished(60000));
    const QString out = QString::fromUtf8(child->readAll());
    QVERIFY2(child->exitCode() != 0, qPrintable(out));
    QVERIFY2(out.contains("1 modal answer(s) never used"), qPrintable(out));
}

void TestSupportSelf::childFailingAnswer()
{
    // In the ordinary run this skips, so the deliberate failure only ever shows in the child.
    if (qEnvironmentVariableIsEmpty(kChildSwitch))
        QSKIP("runs in the child process only");
    QDialog dialog;
    OnNextModal([](QDialog *) { QVERIFY2(false, "the answer's own check"); });
    ExecModal(&dialog);
}

void TestSupportSelf::childLeftoverAnswer()
{
    if (qEnvironmentVariableIsEmpty(kChildSwitch))
        QSKIP("runs in the child process only");
    // No modal window opens here, so the queued answer stays unused. The parent expects the child
    // to fail and to report exactly one unused answer.
    TestEnv env(false);
    OnNextModal([](QDialog *d) { d->accept(); });
}

QTEST_MAIN(TestSupportSelf)
#include "tst_testsupport.moc"
