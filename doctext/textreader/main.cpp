// kxarchive-text, the reader of document text: reads the requests of the program on its standard
// input, one file each, and writes the text of each file page by page to its standard output in
// the frames of TextFrameLogic. The program starts it under limits and checks every frame, so
// that a file that makes poppler, tesseract or an image decoder crash or run wild ends this
// process, never the program.
#include "doctext/TextFrameLogic.h"
#include "doctext/textreader/TextExtractUnit.h"

#include <QCoreApplication>
#include <QImageReader>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <unistd.h>

namespace {

void WriteAll(const QByteArray &bytes)
{
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t n = ::write(STDOUT_FILENO, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            std::_Exit(1); // the program has gone
        done += n;
    }
}

// Every frame goes out at once: the program sees each page as it is read.
class FrameSink final : public TextExtract::TSink {
public:
    void Kind(DocText::TKind kind) override { send([&] { m_writer.Kind(kind); }); }
    bool Page(int number, bool ocr, const QString &text) override
    {
        send([&] { m_writer.Page(number, ocr, text); });
        return true;
    }
    void Note(int page, DocText::TNote note) override { send([&] { m_writer.Note(page, note); }); }
    void End(DocText::TEnd end) { send([&] { m_writer.End(end); }); }

private:
    template <typename Write> void send(Write write)
    {
        m_buffer.resize(0);
        write();
        WriteAll(m_buffer);
    }

    QByteArray m_buffer;
    DocText::TAnswerWriter m_writer{m_buffer};
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv); // finds the image format plugins
    std::setlocale(LC_NUMERIC, "C");
    std::signal(SIGPIPE, SIG_IGN);
    // A picture that claims more is damaged or hostile; scans are far smaller.
    QImageReader::setAllocationLimit(1024);
    WriteAll(DocText::TAnswerWriter::Magic());
    FrameSink sink;
    DocText::TRequestReader requests;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return 0;
        const bool ok = requests.Feed(QByteArrayView(buffer, n), [&sink](const DocText::TRequest &request) {
            TextExtract::TOptions options;
            options.ocrMilliseconds = request.ocrMilliseconds;
            options.maxPages = request.maxPages;
            sink.End(TextExtract::ExtractFile(request.path, request.name, options, sink));
        });
        if (!ok)
            return 1;
    }
}
