#include "FuzzSupport.h"

#include "data/UiSeam.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace Fuzz {

namespace {

// A reader asks nothing of anyone here: every question is answered no, every choice cancelled.
class TSilentUi final : public TUiSeam {
public:
    void showMessage(Kind, const QString &, const QString &, QObject *) override {}
    bool askYesNo(const QString &, const QString &, QObject *) override { return false; }
    QString chooseFolder(const QString &, const QString &) override { return {}; }
    QString chooseOpenFile(const QString &, const QString &, const QString &) override { return {}; }
    QString chooseSaveFile(const QString &, const QString &, const QString &) override { return {}; }
    int chooseColor(int) override { return -1; }
    bool openWithDesktop(const QString &) override { return false; }
};

QTemporaryDir *g_scratch = nullptr;

} // namespace

void Init(int *argc, char ***argv)
{
    // Kept to the end of the process: Qt's codecs and SQL drivers are found through it.
    static QCoreApplication *app = new QCoreApplication(*argc, *argv);
    (void)app;
    static TSilentUi silent;
    SetUi(&silent);
    // Files written for every run go to memory where the machine has it.
    const QString base = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    static QTemporaryDir scratch(base + QStringLiteral("/kxfuzz-XXXXXX"));
    if (!scratch.isValid()) {
        std::fprintf(stderr, "no scratch folder in %s\n", qPrintable(base));
        std::abort();
    }
    g_scratch = &scratch;
}

QString ScratchPath(const QString &name) { return g_scratch->filePath(name); }

QString WriteInput(const QString &name, const uint8_t *data, size_t size)
{
    const QString path = ScratchPath(name);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(reinterpret_cast<const char *>(data), qint64(size)) != qint64(size)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::abort();
    }
    return path;
}

void Check(bool holds, const char *what)
{
    if (holds)
        return;
    std::fprintf(stderr, "property broken: %s\n", what);
    std::abort();
}

} // namespace Fuzz
