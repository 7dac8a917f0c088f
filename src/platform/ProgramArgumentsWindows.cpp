/*
 * Turns the system's wide argument array into UTF-8 strings, freeing that array on success and on
 * a throw alike.
 */
#include "platform/ProgramArguments.h"
#include "platform/WindowsText.h"

#include <windows.h>
// windows.h first: shellapi.h needs its types.
#include <shellapi.h>

namespace tesvira::platform {

std::vector<std::string> programArguments(int argc, char** argv) {
    int count = 0;
    LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (!wide) {
        // With argc 0, argv + 1 would lie past argv + argc, an invalid range for the vector.
        if (argc < 1) return {};
        return std::vector<std::string>(argv + 1, argv + argc);
    }
    std::vector<std::string> arguments;
    try {
        for (int i = 1; i < count; ++i) arguments.push_back(windows::utf8FromWide(wide[i]));
    } catch (...) {
        ::LocalFree(wide);
        throw;
    }
    ::LocalFree(wide);
    return arguments;
}

} // namespace tesvira::platform
