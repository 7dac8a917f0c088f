#include "platform/Console.h"
#include "platform/WindowsText.h"

#include <fcntl.h>

#include <algorithm>
#include <io.h>
#include <windows.h>

namespace tesvira::platform {
namespace {

// The console behind stream, or nullptr when stream is no standard stream
// or is redirected.
HANDLE consoleOf(std::FILE* stream) {
    DWORD which = 0;
    if (stream == stdout) {
        which = STD_OUTPUT_HANDLE;
    } else if (stream == stderr) {
        which = STD_ERROR_HANDLE;
    } else {
        return nullptr;
    }
    const HANDLE handle = ::GetStdHandle(which);
    DWORD mode = 0;
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE || !::GetConsoleMode(handle, &mode)) return nullptr;
    // The progress line's "erase the line" (ESC [K): Windows 10 and later
    // take it when asked; Windows 7 and 8 refuse the mode and show it as
    // it is.
    constexpr DWORD kVirtualTerminalProcessing = 0x0004; // ENABLE_VIRTUAL_TERMINAL_PROCESSING
    if (!(mode & kVirtualTerminalProcessing)) ::SetConsoleMode(handle, mode | kVirtualTerminalProcessing);
    return handle;
}

} // namespace

void writeText(std::FILE* stream, std::string_view utf8) noexcept {
    if (utf8.empty()) return;
    if (const HANDLE console = consoleOf(stream)) {
        try {
            // What the C stream still holds goes first.
            std::fflush(stream);
            const std::wstring wide = windows::wideFromUtf8(utf8);
            std::size_t done = 0;
            while (done < wide.size()) {
                // Old consoles refuse very long writes: in pieces.
                const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(wide.size() - done, 8192));
                DWORD written = 0;
                if (!::WriteConsoleW(console, wide.data() + done, piece, &written, nullptr) || written == 0) return;
                done += written;
            }
            return;
        } catch (...) {
            return;
        }
    }
    // A file or a pipe: the UTF-8 bytes as they are, without the C runtime's
    // LF to CR LF.
    if (stream == stdout || stream == stderr) ::_setmode(::_fileno(stream), _O_BINARY);
    std::fwrite(utf8.data(), 1, utf8.size(), stream);
    if (stream == stderr) std::fflush(stream);
}

} // namespace tesvira::platform
