// Feeds arbitrary bytes to the stock list reader as a file and cuts and
// converts every line it gives, once as they are (Windows-1254, or UTF-8 when
// they are well-formed UTF-8 with a multi-byte sequence) and once behind a
// UTF-8 byte-order mark, which makes the reader convert them from UTF-8
// whatever they hold. Invariants: no crash or read past a buffer (the
// sanitizers watch), no line holds CR or LF, numbers are finite and not
// negative, a date is 0 or a whole day count of a real calendar day, and both
// readings break the lines at the same places: the same number of lines, the
// byte-order mark's three bytes more consumed. Each is read once more with a
// line limit: the same lines, each cut to the limit, and the same bytes
// consumed.
#include "fuzz/FieldInvariants.h"
#include "import/StockListFile.h"
#include "import/StockListRecord.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct Reading {
    std::uint64_t lines = 0;
    std::uint64_t consumed = 0;
    std::vector<std::string> text; // the lines read
};

Reading readChecked(std::string_view bytes, std::size_t bufferSize, std::size_t lineLimit = 0) {
    const int fd = ::memfd_create("KAMUSTOK.TXT", MFD_CLOEXEC);
    if (fd < 0) std::abort();
    if (!bytes.empty() && ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) std::abort();

    tesvira::StockListFile list(bufferSize);
    list.setLineLimit(lineLimit);
    if (!list.open("/proc/self/fd/" + std::to_string(fd))) std::abort();
    Reading reading;
    while (!list.atEnd()) {
        const std::string line = list.readLine();
        if (line.find('\r') != std::string::npos || line.find('\n') != std::string::npos) std::abort();
        if (list.bytesConsumed() > bytes.size()) std::abort();
        tesvira::fuzz::checkRecord(tesvira::cutFields(line));
        if (lineLimit > 0 && line.size() > lineLimit) std::abort();
        if (++reading.lines > bytes.size() + 1) std::abort(); // every line consumes at least one byte
        reading.text.push_back(line);
    }
    reading.consumed = list.bytesConsumed();
    list.close();
    ::close(fd);
    return reading;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // The first byte picks the buffer size, so line ends and multi-byte
    // sequences fall on buffer edges.
    const std::size_t bufferSize = 1 + data[0] % 64;
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

    const Reading asGiven = readChecked(bytes, bufferSize);
    const std::string marked = "\xEF\xBB\xBF" + std::string(bytes);
    const Reading asUtf8 = readChecked(marked, bufferSize);
    if (asUtf8.lines != asGiven.lines || asUtf8.consumed != asGiven.consumed + 3) std::abort();

    // The second byte picks the line limit: 1 to 256 characters.
    const std::size_t lineLimit = 1 + (size > 1 ? data[1] : 0);
    const std::pair<std::string_view, const Reading*> readings[] = {{bytes, &asGiven}, {marked, &asUtf8}};
    for (const auto& [text, whole] : readings) {
        const Reading cut = readChecked(text, bufferSize, lineLimit);
        if (cut.lines != whole->lines || cut.consumed != whole->consumed) std::abort();
        for (std::size_t i = 0; i < cut.text.size(); ++i) {
            if (cut.text[i] != whole->text[i].substr(0, lineLimit)) std::abort();
        }
    }
    return 0;
}
