// The console stop's other program: started with a console of its own by
// PlatformWindowsTest, it installs the stop handlers, sends its console the
// event named (c: Ctrl+C, break: Ctrl+Break), then the other one, and writes
// what the stop request recorded to the file named: "NAME STATUS".
//   stop_probe c|break RESULT
// Exit status: 0; 2 when Windows refused to send the event; 3 when none came;
// 4 when the handlers could not be installed.
#include "platform/StopSignals.h"

#include <chrono>
#include <cwchar>
#include <fstream>
#include <thread>
#include <windows.h>

int wmain(int argc, wchar_t** argv) {
    using namespace tesvira::platform;
    if (argc != 3) return 87;
    ::SetConsoleCtrlHandler(nullptr, FALSE); // Ctrl+C not ignored, whatever the parent said
    std::string refused;
    if (!installStopSignalHandlers(refused)) return 4;
    const bool breakFirst = std::wcscmp(argv[1], L"break") == 0;
    if (!::GenerateConsoleCtrlEvent(breakFirst ? CTRL_BREAK_EVENT : CTRL_C_EVENT, 0)) return 2;
    for (int i = 0; i < 500 && !stopSignalArrived(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!stopSignalArrived()) return 3;
    // A second request does not replace the first.
    ::GenerateConsoleCtrlEvent(breakFirst ? CTRL_C_EVENT : CTRL_BREAK_EVENT, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const std::optional<StopSignal> stop = firstStopSignal();
    std::ofstream(argv[2]) << stop->name << ' ' << stop->exitStatus << '\n';
    return 0;
}
