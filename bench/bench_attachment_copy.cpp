// Storing a 200 MB attachment and copying it out for opening, through the attachment code (in
// pieces, progress after each, under a temporary name renamed over the target) against
// QFile::copy of the same file on the same disk, which has no progress and no rename.
#include "data/KXFun.h"
#include "data/ProgressUnit.h"
#include "data/SessionUnit.h"
#include "records/ArchiveCascadeLogic.h"
#include "records/AttachmentLogic.h"
#include "support/BenchSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

namespace {

constexpr qint64 kSize = qint64(200) << 20;

bool MakeSource(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    // Real bytes, not a sparse file: the copy reads what a scan would hold.
    QByteArray block(1 << 20, '\0');
    for (int i = 0; i < block.size(); ++i)
        block[i] = char(i * 131 % 251);
    for (qint64 written = 0; written < kSize; written += block.size())
        f.write(block);
    return true;
}

double Seconds(const QElapsedTimer &timer) { return double(timer.nsecsElapsed()) / 1e9; }

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    // Storing keeps the file's hash in the database.
    if (!OpenBenchWorld(dir))
        return 1;
    AppPath = dir.path();
    TempPath = dir.path();
    const QString source = dir.filePath("scan.tif");
    if (!MakeSource(source)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(source));
        return 1;
    }
    const TAttachmentKind files{TAttachmentOwner::Archive, TAttachmentType::File};
    constexpr int kRounds = 3;
    double ours = 1e9, reference = 1e9, oursOut = 1e9;
    for (int round = 0; round < kRounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        if (!Attachment::Store(files, source, "A1", NoProgress()).Ok)
            return 1;
        ours = qMin(ours, Seconds(timer));

        QString copy;
        timer.restart();
        if (!Attachment::BrowseCopy(files, "A1", "scan.tif", &copy, NoProgress()).Ok)
            return 1;
        oursOut = qMin(oursOut, Seconds(timer));
        QFile::remove(copy);

        const QString target = dir.filePath("reference.tif");
        QFile::remove(target);
        timer.restart();
        if (!QFile::copy(source, target))
            return 1;
        reference = qMin(reference, Seconds(timer));
    }
    const double mb = double(kSize) / (1 << 20);
    std::printf("storing %.0f MB: attachment %.3f s (%.0f MB/s), QFile::copy %.3f s (%.0f MB/s), ratio %.2f\n", mb, ours,
                mb / ours, reference, mb / reference, ours / reference);
    std::printf("copying out for opening: attachment %.3f s, QFile::copy %.3f s, ratio %.2f\n", oursOut, reference,
                oursOut / reference);
    return 0;
}
