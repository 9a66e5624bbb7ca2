// A reader of .xls files that misbehaves on purpose, for tst_xlsreader. It ignores the workbook
// on its standard input and does what its argument says; where it survives, it writes a whole,
// well-formed sheet (built here byte by byte from the documented layout), so that only a limit
// kept by the program can turn its answer into a failure.
//   valid                  the sheet, exit 0
//   signal                 half a sheet, then SIGSEGV
//   memory <bytes>         asks for that much memory, then the sheet
//   sleep                  half a sheet, then a minute of silence, then the rest
//   garbage                bytes of no format, exit 0
//   exit                   the sheet, exit 1
//   confined <bytes> <s>   the sheet only when its limits are those and it holds no open file
//                          but its standard ones
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace {

std::string Le(uint64_t value, int bytes)
{
    std::string out;
    for (int i = 0; i < bytes; ++i)
        out += char((value >> (8 * i)) & 0xff);
    return out;
}

std::string Text(const std::u16string &text)
{
    std::string out = Le(text.size(), 2);
    for (char16_t unit : text)
        out += Le(unit, 2);
    return out;
}

std::string Frame(char tag, const std::string &payload) { return tag + Le(payload.size(), 4) + payload; }

// Heading "名称", "页数"; one row "甲", 3.5.
std::string FirstHalf()
{
    return std::string("KXXLS01\n") + Frame('H', Le(0, 1))
           + Frame('R', Le(1, 4) + Le(2, 2) + Le(0, 2) + Le(1, 1) + Text(u"名称") + Le(1, 2) + Le(1, 1) + Text(u"页数"));
}

std::string SecondHalf()
{
    double pages = 3.5;
    uint64_t bits = 0;
    std::memcpy(&bits, &pages, sizeof bits);
    return Frame('R', Le(2, 4) + Le(2, 2) + Le(0, 2) + Le(1, 1) + Text(u"甲") + Le(1, 2) + Le(2, 1) + Le(bits, 8))
           + Frame('E', Le(2, 4));
}

void Write(const std::string &bytes)
{
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t n = write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            std::exit(9);
        done += size_t(n);
    }
}

bool Confined(rlim_t memory, rlim_t seconds)
{
    rlimit limit{};
    auto is = [&limit](int resource, rlim_t value) { return getrlimit(resource, &limit) == 0 && limit.rlim_cur == value; };
    if (!is(RLIMIT_AS, memory) || !is(RLIMIT_CPU, seconds) || !is(RLIMIT_CORE, 0) || !is(RLIMIT_FSIZE, 0))
        return false;
    DIR *fds = opendir("/proc/self/fd");
    if (!fds)
        return false;
    bool alone = true;
    while (const dirent *entry = readdir(fds)) {
        const int fd = std::atoi(entry->d_name);
        alone = alone && (entry->d_name[0] == '.' || fd <= 2 || fd == dirfd(fds));
    }
    closedir(fds);
    return alone;
}

} // namespace

int main(int argc, char **argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "signal") {
        Write(FirstHalf());
        std::raise(SIGSEGV);
    } else if (mode == "memory" && argc > 2) {
        volatile char *block = static_cast<char *>(std::malloc(std::strtoull(argv[2], nullptr, 10)));
        if (!block)
            std::abort();
        block[0] = 1;
    } else if (mode == "sleep") {
        Write(FirstHalf());
        sleep(60);
        Write(SecondHalf());
        return 0;
    } else if (mode == "garbage") {
        uint32_t seed = 12345;
        std::string noise;
        for (int i = 0; i < 100000; ++i) {
            seed = seed * 1103515245 + 12345;
            noise += char(seed >> 24);
        }
        Write(noise);
        return 0;
    } else if (mode == "confined" && argc > 3) {
        if (!Confined(std::strtoull(argv[2], nullptr, 10), std::strtoull(argv[3], nullptr, 10)))
            return 5;
    }
    Write(FirstHalf() + SecondHalf());
    return mode == "exit" ? 1 : 0;
}
