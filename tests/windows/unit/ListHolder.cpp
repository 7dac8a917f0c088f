// The other program of the share rule's tests:
//   list_holder hold PATH READY QUIT   opens PATH for writing (sharing reading
//                                      and writing, as an editor might), sets
//                                      the event READY, waits for QUIT
//   list_holder write PATH             opens PATH for writing and closes it
// Exit status: 0, or the Win32 error of the open.
#include <cwchar>
#include <windows.h>

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) return 87;
    const HANDLE file = ::CreateFileW(argv[2], GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return static_cast<int>(::GetLastError());
    if (std::wcscmp(argv[1], L"hold") == 0 && argc == 5) {
        const HANDLE ready = ::OpenEventW(EVENT_MODIFY_STATE, FALSE, argv[3]);
        const HANDLE quit = ::OpenEventW(SYNCHRONIZE, FALSE, argv[4]);
        if (ready == nullptr || quit == nullptr) return static_cast<int>(::GetLastError());
        ::SetEvent(ready);
        ::WaitForSingleObject(quit, 60000);
    }
    ::CloseHandle(file);
    return 0;
}
