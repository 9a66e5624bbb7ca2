// kxarchive-xls, the reader of legacy .xls workbooks: reads the workbook on its standard input
// with FreeXL and writes the first sheet's cells to its standard output in the frames of
// XlsFrameLogic; it exits with 0 only when the whole sheet went out. The program starts it for
// every .xls file under limits of memory and time and checks every frame, so that a file that
// makes FreeXL crash or run wild ends this process, never the program.
#include "excel/XlsFrameLogic.h"
#include "excel/xlsreader/FreeXlSheetUnit.h"

#include <cerrno>
#include <cstdio>
#include <unistd.h>

namespace {

bool WriteAll(const QByteArray &bytes)
{
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t n = ::write(STDOUT_FILENO, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

class FrameSink final : public Workbook::TXlsRowSink {
public:
    void Begin(bool date1904) override { m_writer.Head(date1904); }
    bool Row(int sheetRow, QList<TSheetCell> cells) override
    {
        m_writer.Row(sheetRow, cells);
        return m_buffer.size() < kFlushAt || flush();
    }
    bool Finish()
    {
        m_writer.End();
        return flush();
    }

private:
    // The program reads while this process goes on.
    static constexpr qsizetype kFlushAt = 64 * 1024;

    bool flush()
    {
        const bool written = WriteAll(m_buffer);
        m_buffer.resize(0);
        return written;
    }

    QByteArray m_buffer;
    Workbook::TXlsFrameWriter m_writer{m_buffer};
};

} // namespace

int main()
{
    FrameSink sink;
    QString why;
    if (Workbook::ReadFreeXl(QByteArrayLiteral("/dev/stdin"), sink, &why) && sink.Finish())
        return 0;
    std::fprintf(stderr, "kxarchive-xls: %s\n", why.isEmpty() ? "output closed" : qPrintable(why));
    return 1;
}
