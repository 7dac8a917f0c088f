#include "platform/Terminal.h"
#include "platform/WindowsText.h"

#include <atomic>
#include <io.h>
#include <string>
#include <windows.h>

namespace tesvira::platform {
namespace {

HANDLE handleOf(int fd) { return reinterpret_cast<HANDLE>(::_get_osfhandle(fd)); }

bool isConsole(HANDLE handle) {
    DWORD mode = 0;
    return handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode);
}

// The console's input mode while echo is off, for the control handler to put back.
std::atomic<HANDLE> echoOffConsole{nullptr};
DWORD savedMode = 0;

// Runs before the program's own handler (the last one added runs first):
// the echo back on, then the event goes on to the next handler (the stop
// request's, or Windows' default, which ends the program).
BOOL WINAPI restoreEcho(DWORD) {
    if (const HANDLE console = echoOffConsole.load()) ::SetConsoleMode(console, savedMode);
    return FALSE;
}

// What a console read gave beyond the byte handed out, as UTF-8.
std::string pendingBytes;

} // namespace

// A console, not merely a character device (the C runtime's isatty says yes
// for NUL too).
bool isTerminal(int fd) noexcept { return isConsole(handleOf(fd)); }

EchoOff::EchoOff(int fd) noexcept {
    const HANDLE console = handleOf(fd);
    DWORD mode = 0;
    if (console == INVALID_HANDLE_VALUE || !::GetConsoleMode(console, &mode)) return;
    savedMode = mode;
    echoOffConsole.store(console);
    ::SetConsoleCtrlHandler(restoreEcho, TRUE);
    ::SetConsoleMode(console, (mode & ~static_cast<DWORD>(ENABLE_ECHO_INPUT)) | ENABLE_LINE_INPUT);
    fd_ = fd;
}

EchoOff::~EchoOff() {
    if (fd_ < 0) return;
    const HANDLE console = echoOffConsole.exchange(nullptr);
    ::FlushConsoleInputBuffer(console);
    ::SetConsoleMode(console, savedMode);
    ::SetConsoleCtrlHandler(restoreEcho, FALSE);
    pendingBytes.clear();
}

// From a console the typed text comes as UTF-16 (ReadConsoleW, whatever the
// console's code page) and is handed out as UTF-8, without the CR of the
// line's CR LF; Ctrl+Z at a line's start is the end of input, Ctrl+C a
// failed read (ERROR_OPERATION_ABORTED). From a file or a pipe the bytes come
// as they are (UTF-8, as on Linux).
int readByte(int fd, char& byte, int& error) noexcept {
    const HANDLE input = handleOf(fd);
    if (input == INVALID_HANDLE_VALUE) {
        error = ERROR_INVALID_HANDLE;
        return -1;
    }
    if (!isConsole(input)) {
        DWORD got = 0;
        if (!::ReadFile(input, &byte, 1, &got, nullptr)) {
            const DWORD code = ::GetLastError();
            if (code == ERROR_BROKEN_PIPE || code == ERROR_HANDLE_EOF) return 0;
            error = static_cast<int>(code);
            return -1;
        }
        return got == 1 ? 1 : 0;
    }
    try {
        while (pendingBytes.empty()) {
            wchar_t typed[2];
            DWORD got = 0;
            ::SetLastError(ERROR_SUCCESS);
            if (!::ReadConsoleW(input, typed, 1, &got, nullptr)) {
                error = static_cast<int>(::GetLastError());
                return -1;
            }
            // Ctrl+C (or Ctrl+Break) ends the read with nothing: no end of
            // input, the read was interrupted.
            if (got == 0 && ::GetLastError() == ERROR_OPERATION_ABORTED) {
                error = ERROR_OPERATION_ABORTED;
                return -1;
            }
            if (got == 0) return 0;
            if (typed[0] == L'\x1A') return 0;
            if (typed[0] == L'\r') continue;
            std::wstring text(1, typed[0]);
            if (typed[0] >= 0xD800 && typed[0] <= 0xDBFF && ::ReadConsoleW(input, typed + 1, 1, &got, nullptr) &&
                got == 1)
                text += typed[1];
            pendingBytes = windows::utf8FromWide(text);
        }
    } catch (...) {
        error = ERROR_NOT_ENOUGH_MEMORY;
        return -1;
    }
    byte = pendingBytes.front();
    pendingBytes.erase(0, 1);
    return 1;
}

} // namespace tesvira::platform
