#include "platform/ProgramPaths.h"
#include "platform/WindowsText.h"

#include <windows.h>
// windows.h first: the shell's headers need its types.
#include <knownfolders.h>
#include <shlobj.h>

namespace tesvira::platform {

std::string executablePath() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return {};
        // A name that did not fit is cut to the buffer's size.
        if (length < path.size()) {
            path.resize(length);
            return windows::utf8FromWide(path);
        }
        path.resize(path.size() * 2);
    }
}

// On Windows the folder the user keeps his files in: his Documents
// ("Belgeler" on a Turkish Windows), wherever it was moved; the profile's
// folder when the shell cannot say.
std::string userHomeFolder() {
    PWSTR documents = nullptr;
    if (::SHGetKnownFolderPath(FOLDERID_Documents, KF_FLAG_CREATE, nullptr, &documents) == S_OK && documents) {
        std::string path = windows::utf8FromWide(documents);
        ::CoTaskMemFree(documents);
        if (!path.empty()) return path;
    } else if (documents) {
        ::CoTaskMemFree(documents);
    }
    wchar_t profile[MAX_PATH];
    const DWORD length = ::GetEnvironmentVariableW(L"USERPROFILE", profile, MAX_PATH);
    if (length > 0 && length < MAX_PATH) return windows::utf8FromWide(std::wstring_view(profile, length));
    return "C:\\";
}

} // namespace tesvira::platform
