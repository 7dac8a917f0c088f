/*
 * Opens the file first and then judges the open descriptor with fstat, stopping at the first
 * refusal. The descriptor is handed to the object only when no check refused it.
 */
#include "platform/PrivateFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace tesvira::platform {

PrivateFile::PrivateFile(const std::string& path) noexcept {
    // O_NONBLOCK: a FIFO or a device of that name must not hold the program
    // up before it is refused.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error_ = errno;
        refusal_ = error_ == ELOOP ? Refusal::SymbolicLink : Refusal::OpenFailed;
        return;
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        error_ = errno;
        refusal_ = Refusal::StatusFailed;
    } else if (!S_ISREG(status.st_mode)) {
        refusal_ = Refusal::NotRegularFile;
    } else if (status.st_uid != ::geteuid()) {
        refusal_ = Refusal::OtherOwner;
    } else if (const mode_t permissions = status.st_mode & 07777; permissions != 0600 && permissions != 0400) {
        permissions_ = static_cast<unsigned>(permissions);
        refusal_ = Refusal::OpenToOthers;
    }
    // On refusal fd_ stays -1, so the destructor does not close the descriptor a second time.
    if (refusal_ == Refusal::None) {
        fd_ = fd;
    } else {
        ::close(fd);
    }
}

PrivateFile::~PrivateFile() {
    if (fd_ >= 0) ::close(fd_);
}

} // namespace tesvira::platform
