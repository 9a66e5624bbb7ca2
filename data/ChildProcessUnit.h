#pragma once
// Helper programs of our own that read files the program does not trust (legacy workbooks, the
// text of attached documents): the libraries they use can crash or run away on a damaged or
// hostile file, so they run in a process of their own under limits, and hand over what they read
// in frames that the program checks. A crash or a limit then ends the helper, never the program.
//
// A frame stream: an 8-byte magic, then frames of tag (1 byte), payload length (u32,
// little-endian) and payload.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>

class QProcess;

namespace ChildProcess {

struct TLimits {
    qint64 memory = 1024LL * 1024 * 1024; // address space, in bytes
    int cpuSeconds = 0;                   // processor time; 0: none (a helper that serves many files)
    bool background = false;              // yields the processor to the person's work
};

// Makes process take on the limits before it runs, and besides: no core file, no file written,
// none of this program's open files (the database among them), no new privileges, and an end
// when this program ends.
void Limit(QProcess &process, const TLimits &limits);

// A helper installed with the program: beside it (the build folder), then at installed, relative
// to the program's folder (the package's private folder). Empty when neither is there.
QString HelperProgram(const QString &name, const QString &installed);

// Appends one frame.
void AppendFrame(QByteArray &out, char tag, QByteArrayView payload);

// Cuts a stream that arrives in pieces into its frames.
class TFrameSplitter {
public:
    // maxPayload(tag): the longest payload a frame of tag may carry; negative for a tag the
    // stream may not hold.
    TFrameSplitter(QByteArrayView magic, std::function<qint64(char tag)> maxPayload);

    // Hands every complete frame to frame(tag, payload) as it arrives. False from the first byte
    // that breaks the layout or from a frame that frame() refuses; nothing is read after that.
    bool Feed(QByteArrayView bytes, const std::function<bool(char tag, QByteArrayView payload)> &frame);
    // Refuses the stream from the caller's side (frame() refused it): why is kept.
    bool Fail(const QString &why);
    // The magic was read and no frame is cut short.
    bool AtFrameBoundary() const { return m_magicRead && m_pending.isEmpty() && !m_broken; }
    bool Broken() const { return m_broken; }
    // Why the stream was refused, for the developer.
    const QString &Error() const { return m_error; }

private:
    qsizetype frames(QByteArrayView bytes, const std::function<bool(char, QByteArrayView)> &frame);

    QByteArray m_magic;
    std::function<qint64(char)> m_maxPayload;
    QByteArray m_pending; // a frame not yet complete
    bool m_magicRead = false;
    bool m_broken = false;
    QString m_error;
};

} // namespace ChildProcess
