// The console password's other program: started with a console of its own
// by PlatformWindowsTest, it types into that console (input records written
// to its input buffer, as a keyboard gives them) and reads the line as the
// password prompt does:
//   password_probe typed|ctrl-c RESULT
// typed: "Şifre ığİ" and Enter. ctrl-c: "abc", then Ctrl+C while the read
// waits, the stop handlers installed as the command line has them.
// Exit status 0; 2 without a console; 3 when Ctrl+C did not end the read
// within 5 s.
// RESULT, UTF-8, one item a line: the outcome (read, no-input, too-long,
// failed) and the line read; "mode kept" when the console's input mode is
// the same after the read as before, else "mode changed"; "echo" when the
// console's screen shows any of the typed letters, else "no echo"; "stop" when
// a stop was requested, else "no stop".
#include "cli/TerminalInput.h"
#include "import/StopRequest.h"

#include <fcntl.h>

#include <fstream>
#include <io.h>
#include <string>
#include <thread>
#include <windows.h>

namespace {

void type(HANDLE input, const std::wstring& text) {
    for (const wchar_t c : text) {
        INPUT_RECORD keys[2]{};
        for (int i = 0; i < 2; ++i) {
            keys[i].EventType = KEY_EVENT;
            keys[i].Event.KeyEvent.bKeyDown = i == 0;
            keys[i].Event.KeyEvent.wRepeatCount = 1;
            keys[i].Event.KeyEvent.wVirtualKeyCode = c == L'\r' ? VK_RETURN : 0;
            keys[i].Event.KeyEvent.uChar.UnicodeChar = c;
        }
        DWORD written = 0;
        ::WriteConsoleInputW(input, keys, 2, &written);
    }
}

// What the console's screen shows, its first lines.
std::wstring screen() {
    const HANDLE output = ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                        nullptr, OPEN_EXISTING, 0, nullptr);
    std::wstring text(80 * 10, L' ');
    DWORD read = 0;
    ::ReadConsoleOutputCharacterW(output, text.data(), static_cast<DWORD>(text.size()), COORD{0, 0}, &read);
    text.resize(read);
    ::CloseHandle(output);
    return text;
}

const char* outcomeName(tesvira::SecretLine::Outcome outcome) {
    switch (outcome) {
    case tesvira::SecretLine::Outcome::Read:
        return "read";
    case tesvira::SecretLine::Outcome::NoInput:
        return "no-input";
    case tesvira::SecretLine::Outcome::TooLong:
        return "too-long";
    case tesvira::SecretLine::Outcome::Failed:
        return "failed";
    }
    return "?";
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 3) return 87;
    const std::wstring mode = argv[1];
    // The console's own input, whatever standard input the parent gave.
    const HANDLE input = ::CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                       nullptr, OPEN_EXISTING, 0, nullptr);
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(input), _O_RDONLY);
    if (fd < 0) return 2;
    DWORD before = 0;
    if (!::GetConsoleMode(input, &before)) return 2;
    std::thread interrupt;
    if (mode == L"typed") {
        type(input, L"Şifre ığİ\r");
    } else {
        ::SetConsoleCtrlHandler(nullptr, FALSE);
        tesvira::installStopSignalHandlers();
        type(input, L"abc");
        // Ctrl+C as the keyboard gives it, once the read waits.
        interrupt = std::thread([input, result = std::wstring(argv[2])] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            INPUT_RECORD keys[2]{};
            for (int i = 0; i < 2; ++i) {
                keys[i].EventType = KEY_EVENT;
                keys[i].Event.KeyEvent.bKeyDown = i == 0;
                keys[i].Event.KeyEvent.wRepeatCount = 1;
                keys[i].Event.KeyEvent.wVirtualKeyCode = 'C';
                keys[i].Event.KeyEvent.uChar.UnicodeChar = L'\x03';
                keys[i].Event.KeyEvent.dwControlKeyState = LEFT_CTRL_PRESSED;
            }
            DWORD written = 0;
            ::WriteConsoleInputW(input, keys, 2, &written);
            // Should the console not end the read: say so and end.
            std::this_thread::sleep_for(std::chrono::seconds(5));
            DWORD during = 0;
            ::GetConsoleMode(input, &during);
            std::ofstream(result.c_str(), std::ios::binary)
                << "blocked\n"
                << ((during & ENABLE_ECHO_INPUT) ? "echo on" : "echo off") << '\n'
                << (tesvira::stopRequested() ? "stop" : "no stop") << '\n';
            ::ExitProcess(3);
        });
    }
    const tesvira::SecretLine line = tesvira::readSecretLine(fd, "SYSDBA şifresi: ", 64);
    if (interrupt.joinable()) interrupt.detach();
    DWORD after = 0;
    ::GetConsoleMode(input, &after);
    const std::wstring shown = screen();
    const bool echoed = shown.find(L"ığİ") != std::wstring::npos || shown.find(L"abc") != std::wstring::npos;
    std::ofstream(argv[2], std::ios::binary) << outcomeName(line.outcome) << ' ' << line.text << '\n'
                                             << (after == before ? "mode kept" : "mode changed") << '\n'
                                             << (echoed ? "echo" : "no echo") << '\n'
                                             << (tesvira::stopRequested() ? "stop" : "no stop") << '\n';
    return 0;
}
