#pragma once

#include "win32window/Win32.h"

#include <optional>
#include <string>

namespace tesvira::win32 {

// The password dialog on the screen: a dialog (the program's resource
// TESVIRA_PASSWORD_DIALOG) titled "SYSDBA Şifresi" with the label, a masked
// field (id 1101), "Tamam" (IDOK) and "İptal" (IDCANCEL), modal to owner.
// The answer, nothing on Cancel. While it shows, *opened is the dialog's
// window, so that a stop request can cancel it. The process keeps its memory
// out of dumps before the first key is typed, and the field's text is wiped.
std::optional<std::string> askPasswordOnScreen(HWND owner, const std::string& label, HWND* opened);

} // namespace tesvira::win32
