#include "platform/SharedLibrary.h"
#include "platform/SystemErrorText.h"
#include "platform/WindowsText.h"

#include <windows.h>

namespace tesvira::platform {
namespace {

// A drive path (C:\... or C:/...) or a UNC one (\\server\share\...).
bool isFullPath(const std::wstring& path) {
    if (path.size() >= 3 && path[1] == L':' && (path[2] == L'\\' || path[2] == L'/')) return true;
    return path.size() >= 2 && (path[0] == L'\\' || path[0] == L'/') && (path[1] == L'\\' || path[1] == L'/');
}

// Whether this Windows has the safe search flags of LoadLibraryExW (Windows 8
// and later; Windows 7 with update KB2533623, which brought AddDllDirectory).
bool hasSafeSearchFlags() {
    static const bool has = [] {
        const HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
        return kernel != nullptr && ::GetProcAddress(kernel, "AddDllDirectory") != nullptr;
    }();
    return has;
}

HMODULE load(const std::wstring& path) {
    if (hasSafeSearchFlags()) {
        // A full path: the library itself from there, its own DLLs from its
        // folder first, then the program's folder and system32. A bare name:
        // the program's folder and system32. Never the current folder nor
        // PATH.
        const DWORD flags = isFullPath(path) ? LOAD_LIBRARY_SEARCH_DEFAULT_DIRS | LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR
                                             : LOAD_LIBRARY_SEARCH_DEFAULT_DIRS;
        return ::LoadLibraryExW(path.c_str(), nullptr, flags);
    }
    // Without them: the current folder taken out of the search for good, and
    // a full path's own DLLs searched from its folder first.
    static const bool currentFolderLeftOut = ::SetDllDirectoryW(L"") != FALSE;
    (void)currentFolderLeftOut;
    return ::LoadLibraryExW(path.c_str(), nullptr, isFullPath(path) ? LOAD_WITH_ALTERED_SEARCH_PATH : 0);
}

} // namespace

LibraryHandle loadLibrary(const std::string& path, std::string& why) {
    bool otherWidth = false;
    return loadLibrary(path, why, otherWidth);
}

LibraryHandle loadLibrary(const std::string& path, std::string& why, bool& otherWidth) {
    std::wstring wide = windows::wideFromUtf8(path);
    // The loader's search of a library's own DLLs takes backslashes only.
    for (wchar_t& c : wide) {
        if (c == L'/') c = L'\\';
    }
    // A missing DLL gives an error code here, never a box on the screen.
    DWORD previousMode = 0;
    const bool modeSet = ::SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &previousMode);
    const HMODULE module = load(wide);
    const DWORD error = module == nullptr ? ::GetLastError() : 0;
    if (modeSet) ::SetThreadErrorMode(previousMode, nullptr);
    why.clear();
    otherWidth = error == ERROR_BAD_EXE_FORMAT;
    if (module == nullptr) why = systemErrorText(static_cast<int>(error));
    return LibraryHandle{module};
}

void* librarySymbol(LibraryHandle library, const char* name) noexcept {
    return reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(library.opaque), name));
}

void unloadLibrary(LibraryHandle library) noexcept { ::FreeLibrary(static_cast<HMODULE>(library.opaque)); }

} // namespace tesvira::platform
