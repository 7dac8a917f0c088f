#include "platform/ClientLibrarySearch.h"
#include "platform/WindowsText.h"

#include <algorithm>
#include <utility>
#include <windows.h>

namespace tesvira::platform {
namespace {

const wchar_t* const kInstancesKey = L"SOFTWARE\\Firebird Project\\Firebird Server\\Instances";

// The folder of the running program, with its last backslash.
std::wstring programFolder() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return {};
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    const std::size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

// The install folder that one view of the registry names, with a trailing
// backslash; empty when there is none.
std::wstring installFolder(REGSAM view) {
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kInstancesKey, 0, KEY_QUERY_VALUE | view, &key) != ERROR_SUCCESS) {
        return {};
    }
    // RRF_RT_REG_SZ takes a REG_EXPAND_SZ too, expanded.
    std::wstring folder;
    DWORD bytes = 0;
    if (::RegGetValueW(key, nullptr, L"DefaultInstance", RRF_RT_REG_SZ, nullptr, nullptr, &bytes) == ERROR_SUCCESS &&
        bytes >= sizeof(wchar_t)) {
        folder.resize(bytes / sizeof(wchar_t));
        if (::RegGetValueW(key, nullptr, L"DefaultInstance", RRF_RT_REG_SZ, nullptr, folder.data(), &bytes) ==
            ERROR_SUCCESS) {
            folder.resize(wcsnlen(folder.c_str(), folder.size()));
        } else {
            folder.clear();
        }
    }
    ::RegCloseKey(key);
    if (!folder.empty() && folder.back() != L'\\' && folder.back() != L'/') folder += L'\\';
    return folder;
}

// A 32-bit program on a 64-bit Windows.
bool underWow64() {
    BOOL wow64 = FALSE;
    return ::IsWow64Process(::GetCurrentProcess(), &wow64) && wow64;
}

// Whether LoadLibraryExW has the safe search flags (Windows 8 and later;
// Windows 7 with KB2533623, which brought AddDllDirectory).
bool hasSafeSearchFlags() {
    const HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
    return kernel != nullptr && ::GetProcAddress(kernel, "AddDllDirectory") != nullptr;
}

// system32 (for a 32-bit program on a 64-bit Windows: SysWOW64, as the
// file system redirects it), with its last backslash.
std::wstring systemFolder() {
    wchar_t folder[MAX_PATH];
    const UINT length = ::GetSystemDirectoryW(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return {};
    return std::wstring(folder, length) + L"\\";
}

bool isFile(const std::wstring& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

} // namespace

std::vector<std::string> defaultClientLibraries() {
    std::vector<std::wstring> places;
    const std::wstring beside = programFolder();
    if (!beside.empty()) {
        places.push_back(beside + L"fbclient.dll");
        places.push_back(beside + L"gds32.dll");
    }
    // The install of this program's width, then the other one. A 32-bit
    // program sees the 64-bit view only on a 64-bit Windows (elsewhere the
    // flag is ignored and both views are the same).
    const bool wide = programWidth() == 64;
    const std::wstring ownWidth = installFolder(wide ? KEY_WOW64_64KEY : KEY_WOW64_32KEY);
    std::wstring otherWidth;
    if (wide || underWow64()) otherWidth = installFolder(wide ? KEY_WOW64_32KEY : KEY_WOW64_64KEY);
    if (otherWidth == ownWidth) otherWidth.clear();
    const auto addInstall = [&places](const std::wstring& folder) {
        if (folder.empty()) return;
        places.push_back(folder + L"fbclient.dll");
        places.push_back(folder + L"bin\\fbclient.dll");
    };
    addInstall(ownWidth);
    if (!wide && !otherWidth.empty()) places.push_back(otherWidth + L"WOW64\\fbclient.dll");
    addInstall(otherWidth);
    std::vector<std::string> candidates;
    for (const std::wstring& place : places) {
        // Each file once (the install may be the program's own folder).
        std::string candidate = windows::utf8FromWide(place);
        if (isFile(place) && std::find(candidates.begin(), candidates.end(), candidate) == candidates.end()) {
            candidates.push_back(std::move(candidate));
        }
    }
    // The system's search by name where LoadLibraryExW has the safe search
    // flags; without them (Windows 7 without KB2533623) a name would also be
    // searched in PATH: system32's files by full path instead.
    for (const wchar_t* name : {L"fbclient.dll", L"gds32.dll"}) {
        if (hasSafeSearchFlags()) {
            candidates.push_back(windows::utf8FromWide(name));
        } else if (const std::wstring system = systemFolder(); !system.empty()) {
            candidates.push_back(windows::utf8FromWide(system + name));
        }
    }
    return candidates;
}

} // namespace tesvira::platform
