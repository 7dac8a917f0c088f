#pragma once

#include <string>

namespace tesvira::platform {

// A file that holds a secret (a password's file), opened for reading only
// when it is a regular file of this user that nobody else may read or write.
// The path is not followed when it names a symbolic link. The checks are
// made on the file opened, so it cannot be swapped between the check and the
// read; a refused file is closed at once. Opening never waits (a FIFO or a
// device of that name is refused, not read).
// Windows has no owner and mode bits of this kind: there the file must be a
// regular file on a disk and no link (reparse point), and nothing else is
// checked (who may read it is the file's access list, the user profile's by
// default); OtherOwner and OpenToOthers are never given there.
class PrivateFile {
public:
    enum class Refusal {
        None,           // opened: fd() reads it
        SymbolicLink,   // the path names a symbolic link
        OpenFailed,     // error(): the system's code
        StatusFailed,   // the opened file's status could not be read; error()
        NotRegularFile, // a folder, FIFO, device...
        OtherOwner,     // it belongs to another user
        OpenToOthers,   // others may read or write it; permissions() says how
    };

    explicit PrivateFile(const std::string& path) noexcept;
    ~PrivateFile();
    PrivateFile(const PrivateFile&) = delete;
    PrivateFile& operator=(const PrivateFile&) = delete;

    // The C runtime's file descriptor (platform/Terminal.h reads it); -1
    // unless opened.
    int fd() const noexcept { return fd_; }
    Refusal refusal() const noexcept { return refusal_; }
    // The system's error code, for OpenFailed and StatusFailed.
    int error() const noexcept { return error_; }
    // The file's permission bits as the system writes them (POSIX: the
    // mode's 07777; 0600 and 0400 are taken), for OpenToOthers.
    unsigned permissions() const noexcept { return permissions_; }

private:
    int fd_ = -1;
    Refusal refusal_ = Refusal::None;
    int error_ = 0;
    unsigned permissions_ = 0;
};

} // namespace tesvira::platform
