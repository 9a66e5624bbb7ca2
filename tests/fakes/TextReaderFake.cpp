// A reader of document text that misbehaves on purpose, as a damaged file can make the real one
// (kxarchive-text) do. Its first argument says how:
//   crash     answers the first request with a kind, then dies of a signal
//   hang      takes the request and writes nothing more
//   garbage   answers with a page numbered 0
//   memory    takes more memory than its limit allows
//   exit      ends normally in the middle of an answer
#include <cstdlib>
#include <cstring>
#include <new>
#include <unistd.h>
#include <vector>

namespace {

void Write(const void *bytes, size_t size)
{
    if (::write(STDOUT_FILENO, bytes, size) != ssize_t(size))
        std::_Exit(3);
}

void Frame(char tag, const char *payload, unsigned length)
{
    const unsigned char head[5] = {static_cast<unsigned char>(tag), static_cast<unsigned char>(length & 0xFF),
                                   static_cast<unsigned char>((length >> 8) & 0xFF),
                                   static_cast<unsigned char>((length >> 16) & 0xFF),
                                   static_cast<unsigned char>(length >> 24)};
    Write(head, 5);
    Write(payload, length);
}

// Waits for the program's first request (its magic and the frame's start are enough).
void AwaitRequest()
{
    char buffer[64];
    if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0)
        std::_Exit(0);
}

} // namespace

int main(int argc, char *argv[])
{
    const char *mode = argc > 1 ? argv[1] : "";
    Write("KXTXT01\n", 8);
    AwaitRequest();
    const char pdf = 1;
    if (std::strcmp(mode, "crash") == 0) {
        Frame('K', &pdf, 1);
        std::abort();
    }
    if (std::strcmp(mode, "hang") == 0) {
        for (;;)
            ::pause();
    }
    if (std::strcmp(mode, "garbage") == 0) {
        const char page[] = {0, 0, 0, 0, 0, 'x'};
        Frame('P', page, sizeof page);
        return 0;
    }
    if (std::strcmp(mode, "memory") == 0) {
        std::vector<char *> blocks;
        for (;;) {
            char *block = new char[64 << 20];
            std::memset(block, 1, 64 << 20);
            blocks.push_back(block);
        }
    }
    Frame('K', &pdf, 1);
    return 0;
}
