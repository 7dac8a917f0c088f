/*
 * Makes folders and lists their entries through Win32, converting names between UTF-8 and wide
 * strings.
 */
#include "platform/Folder.h"
#include "platform/WindowsText.h"

#include <windows.h>

namespace tesvira::platform {

// Error codes are Win32's (GetLastError).
int makeFolder(const std::string& path) noexcept {
    try {
        if (::CreateDirectoryW(windows::wideFromUtf8(path).c_str(), nullptr)) return 0;
    } catch (...) {
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    const DWORD error = ::GetLastError();
    return error == ERROR_ALREADY_EXISTS ? 0 : static_cast<int>(error);
}

std::optional<std::vector<std::string>> folderEntryNames(const std::string& folder) {
    std::wstring pattern = windows::wideFromUtf8(folder);
    // The search needs a wildcard: "C:\data" becomes "C:\data\*", while "C:\" gets no second
    // backslash.
    if (!pattern.empty() && pattern.back() != L'\\' && pattern.back() != L'/') pattern += L'\\';
    pattern += L'*';
    WIN32_FIND_DATAW entry;
    const HANDLE search = ::FindFirstFileW(pattern.c_str(), &entry);
    std::vector<std::string> names;
    if (search == INVALID_HANDLE_VALUE) {
        // A drive's root may have no entry at all, not even "." and "..".
        if (::GetLastError() == ERROR_FILE_NOT_FOUND) return names;
        return std::nullopt;
    }
    // FindFirstFileW has already filled in the first entry, so it is stored before the next is
    // asked for.
    do {
        names.push_back(windows::utf8FromWide(entry.cFileName));
    } while (::FindNextFileW(search, &entry));
    // Read before FindClose can change it; a listing that broke off midway gives nothing rather
    // than part of the names.
    const DWORD error = ::GetLastError();
    ::FindClose(search);
    if (error != ERROR_NO_MORE_FILES) return std::nullopt;
    return names;
}

} // namespace tesvira::platform
