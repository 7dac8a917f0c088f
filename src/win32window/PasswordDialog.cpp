/*
 * Asks for one password in a modal dialog and hands it back as UTF-8, or nothing. A Question on
 * the caller's stack carries everything between the two sides: its address travels as the creation
 * parameter, the dialog procedure keeps it in DWLP_USER, and the answer is stored in it before the
 * dialog ends. The result code then decides whether the caller gets that answer.
 */
#include "win32window/PasswordDialog.h"

#include "dbaccess/SecretMemory.h"
#include "presenter/WindowTexts.h"
#include "win32window/ResourceIds.h"
#include "win32window/WideText.h"

#include <string>

namespace tesvira::win32 {
namespace {

struct Question {
    const std::string* label;
    HWND* opened;
    std::optional<std::string> answer;
};

// The field's text, the wide copy wiped afterwards.
std::string takeSecret(HWND field) {
    const int length = ::GetWindowTextLengthW(field);
    // One unit more than the text, for the terminator GetWindowTextW writes. Six characters give a
    // buffer of 7 and got = 6, so the terminator stays out of the secret.
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const int got = ::GetWindowTextW(field, text.data(), length + 1);
    std::string secret = utf8(std::wstring_view(text.data(), static_cast<std::size_t>(got > 0 ? got : 0)));
    ::SecureZeroMemory(text.data(), text.size() * sizeof(wchar_t));
    ::SetWindowTextW(field, L"");
    return secret;
}

INT_PTR CALLBACK passwordProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    // Null until WM_INITDIALOG has stored it: a dialog gets messages such as WM_SETFONT before
    // that.
    auto* question = reinterpret_cast<Question*>(::GetWindowLongPtrW(dialog, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG: {
        question = reinterpret_cast<Question*>(lParam);
        ::SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        *question->opened = dialog;
        ::SetWindowTextW(dialog, wide(windowtexts::kPasswordTitle).c_str());
        ::SetDlgItemTextW(dialog, TESVIRA_PASSWORD_LABEL, wide(*question->label).c_str());
        ::SetDlgItemTextW(dialog, IDOK, L"Tamam");
        ::SetDlgItemTextW(dialog, IDCANCEL, wide("İptal").c_str());
        ::SetFocus(::GetDlgItem(dialog, TESVIRA_PASSWORD_EDIT));
        return FALSE; // the focus is set
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK) {
            question->answer = takeSecret(::GetDlgItem(dialog, TESVIRA_PASSWORD_EDIT));
            ::EndDialog(dialog, IDOK);
            return TRUE;
        }
        if (LOWORD(wParam) == IDCANCEL) {
            ::SetDlgItemTextW(dialog, TESVIRA_PASSWORD_EDIT, L"");
            ::EndDialog(dialog, IDCANCEL);
            return TRUE;
        }
        break;
    case WM_DESTROY:
        if (question) *question->opened = nullptr;
        break;
    default:
        break;
    }
    return FALSE;
}

} // namespace

std::optional<std::string> askPasswordOnScreen(HWND owner, const std::string& label, HWND* opened) {
    keepSecretsOutOfDumps(); // before the first key is typed
    Question question{&label, opened, std::nullopt};
    const INT_PTR result = ::DialogBoxParamW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(TESVIRA_PASSWORD_DIALOG),
                                             owner, passwordProc, reinterpret_cast<LPARAM>(&question));
    *opened = nullptr;
    // Cancel and a dialog that could not be created (-1) both end here. OK on an empty field does
    // not: it answers with an empty string.
    if (result != IDOK) {
        if (question.answer) wipe(*question.answer);
        return std::nullopt;
    }
    return question.answer;
}

} // namespace tesvira::win32
