#include "platform/PrivateFile.h"
#include "platform/WindowsText.h"

#include <fcntl.h>

#include <io.h>
#include <windows.h>

namespace tesvira::platform {

// Windows has no owner and mode bits of the POSIX kind: a password's file is
// taken when it is a regular file on a disk (no folder, pipe, console or
// device) and no symbolic link or other reparse point. Who else may read it
// is the file's access control list, which is left to the user's profile
// (the Documents folder is the user's alone by default); OtherOwner and
// OpenToOthers are never given here.
PrivateFile::PrivateFile(const std::string& path) noexcept {
    std::wstring widePath;
    try {
        widePath = windows::wideFromUtf8(path);
    } catch (...) {
        refusal_ = Refusal::OpenFailed;
        error_ = ERROR_NOT_ENOUGH_MEMORY;
        return;
    }
    // FILE_FLAG_OPEN_REPARSE_POINT: a link is opened itself, not followed, so
    // that it can be refused. Others may read it meanwhile, not write it.
    const HANDLE handle = ::CreateFileW(widePath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        error_ = static_cast<int>(::GetLastError());
        refusal_ = Refusal::OpenFailed;
        return;
    }
    // A pipe or a device first: the file information has nothing to say of
    // them (the call fails there).
    BY_HANDLE_FILE_INFORMATION information;
    if (::GetFileType(handle) != FILE_TYPE_DISK) {
        refusal_ = Refusal::NotRegularFile;
    } else if (!::GetFileInformationByHandle(handle, &information)) {
        error_ = static_cast<int>(::GetLastError());
        refusal_ = Refusal::StatusFailed;
    } else if (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        refusal_ = Refusal::SymbolicLink;
    } else if ((information.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0) {
        refusal_ = Refusal::NotRegularFile;
    }
    if (refusal_ != Refusal::None) {
        ::CloseHandle(handle);
        return;
    }
    // The C runtime's descriptor owns the handle from here; binary reads.
    const int fd = ::_open_osfhandle(reinterpret_cast<std::intptr_t>(handle), _O_RDONLY | _O_BINARY);
    if (fd < 0) {
        error_ = ERROR_TOO_MANY_OPEN_FILES;
        refusal_ = Refusal::OpenFailed;
        ::CloseHandle(handle);
        return;
    }
    fd_ = fd;
}

PrivateFile::~PrivateFile() {
    if (fd_ >= 0) ::_close(fd_);
}

} // namespace tesvira::platform
