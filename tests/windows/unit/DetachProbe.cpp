// A library whose detach code leaves a mark: at the process's end it makes
// the file that TESVIRA_DETACH_MARKER names. A process ended without
// running detach code leaves none.
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason != DLL_PROCESS_DETACH) return TRUE;
    wchar_t path[MAX_PATH];
    const DWORD length = ::GetEnvironmentVariableW(L"TESVIRA_DETACH_MARKER", path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return TRUE;
    const HANDLE file = ::CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) ::CloseHandle(file);
    return TRUE;
}
