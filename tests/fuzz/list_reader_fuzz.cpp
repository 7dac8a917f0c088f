// Feeds arbitrary bytes to the stock list reader as a file and cuts and
// converts every line it gives. Invariants: no crash or read past a buffer
// (the sanitizers watch), no line holds CR or LF, numbers are finite and not
// negative, a date is 0 or a whole day count of a real calendar day.
#include "fuzz/FieldInvariants.h"
#include "import/StockListFile.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // The first byte picks the buffer size, so line ends fall on buffer edges.
    const std::size_t bufferSize = 1 + data[0] % 64;
    ++data;
    --size;

    const int fd = ::memfd_create("KAMUSTOK.TXT", MFD_CLOEXEC);
    if (fd < 0) std::abort();
    if (size > 0 && ::write(fd, data, size) != static_cast<ssize_t>(size)) std::abort();

    tesvira::StockListFile list(bufferSize);
    if (!list.Open("/proc/self/fd/" + std::to_string(fd))) std::abort();
    std::uint64_t lines = 0;
    while (!list.AtEnd()) {
        const std::string line = list.ReadLine();
        if (line.find('\r') != std::string::npos || line.find('\n') != std::string::npos) std::abort();
        if (list.BytesConsumed() > size) std::abort();
        tesvira::fuzz::checkRecord(tesvira::CutFields(line));
        if (++lines > size + 1) std::abort();  // every line consumes at least one byte
    }
    list.Close();
    ::close(fd);
    return 0;
}
