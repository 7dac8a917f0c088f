#include "platform/User.h"
#include "platform/WindowsText.h"

#include <windows.h>

namespace tesvira::platform {

std::string userName() {
    wchar_t name[257]; // UNLEN + 1
    DWORD size = sizeof name / sizeof name[0];
    if (::GetUserNameW(name, &size) && size > 0) return windows::utf8FromWide(std::wstring_view(name, size - 1));
    return std::to_string(::GetLastError());
}

// A member of the Administrators group whose token is elevated (with User
// Account Control, an administrator's programs run unelevated until he asks).
bool runsAsAdministrator() noexcept {
    SID_IDENTIFIER_AUTHORITY ntAuthority = SECURITY_NT_AUTHORITY;
    PSID administrators = nullptr;
    if (!::AllocateAndInitializeSid(&ntAuthority, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0,
                                    0, 0, &administrators))
        return false;
    BOOL member = FALSE;
    if (!::CheckTokenMembership(nullptr, administrators, &member)) member = FALSE;
    ::FreeSid(administrators);
    return member != FALSE;
}

} // namespace tesvira::platform
