/*
 * Wraps a POSIX file descriptor in an owner that closes it, and reads file identities from stat
 * results. The descriptor is stored only once an open has fully succeeded, so after a failed open
 * the object is closed. From then on reads, writes and seeks work on that one descriptor until
 * close() or a move gives it up. Errors travel as errno values, taken before another call can
 * change them.
 */
#include "platform/File.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace tesvira::platform {
namespace {

FileIdentity identityFrom(const struct stat& status) {
    return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino),
            static_cast<std::uint64_t>(status.st_size), static_cast<std::int64_t>(status.st_mtim.tv_sec),
            static_cast<std::int64_t>(status.st_mtim.tv_nsec)};
}

} // namespace

bool isRegularFile(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

std::optional<FileIdentity> identityOf(const std::string& path) noexcept {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return std::nullopt;
    return identityFrom(status);
}

std::FILE* createNewFile(const std::string& path, int& error) noexcept {
    // "x": O_EXCL, so neither an existing file nor a link's target.
    std::FILE* file = std::fopen(path.c_str(), "wbx");
    error = file ? 0 : errno;
    return file;
}

int alreadyExistsError() noexcept { return EEXIST; }

File::~File() { close(); }

File::File(File&& other) noexcept : handle_(std::exchange(other.handle_, -1)) {}

// The file held so far is closed before the other's descriptor is taken, and the other is left at
// -1, so each descriptor has one owner. Without the self-check, moving a file onto itself would
// close it.
File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        close();
        handle_ = std::exchange(other.handle_, -1);
    }
    return *this;
}

File::OpenFailure File::openForSharedReading(const std::string& path, int& error, FileIdentity& opened) {
    close();
    error = 0;
    // O_NONBLOCK keeps the open of a FIFO from waiting for a writer; it is
    // cleared again once the file is known to be a regular one.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        error = errno;
        return errno == EACCES || errno == EPERM ? OpenFailure::NoPermission : OpenFailure::Other;
    }

    struct stat status {};
    // Zeroing the whole structure matters: F_OFD_SETLK demands that l_pid be 0.
    struct flock readLock {};
    readLock.l_type = F_RDLCK;
    readLock.l_whence = SEEK_SET;
    readLock.l_start = 0;
    readLock.l_len = 0; // the whole file, however far it grows
    // The code comes in as an argument, so errno is read before ::close can overwrite it.
    const auto fail = [&error, fd](OpenFailure failure, int code) {
        error = code;
        ::close(fd);
        return failure;
    };
    if (::fstat(fd, &status) != 0) return fail(OpenFailure::Other, errno);
    if (!S_ISREG(status.st_mode)) return fail(OpenFailure::NotRegularFile, 0);
    // A lock that another program holds gives EWOULDBLOCK, which is EAGAIN
    // (flock, fcntl), or EACCES (fcntl).
    const auto lockFailure = [](int code) {
        return code == EAGAIN || code == EACCES ? OpenFailure::HeldForWriting : OpenFailure::Other;
    };
    if (::flock(fd, LOCK_SH | LOCK_NB) != 0) return fail(lockFailure(errno), errno);
    // This lock belongs to the open file description, so closing another descriptor of the same
    // file elsewhere in the process does not drop it, as it would a classic fcntl lock.
    if (::fcntl(fd, F_OFD_SETLK, &readLock) != 0) return fail(lockFailure(errno), errno);
    // The flags are read first so that only O_NONBLOCK is removed.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return fail(OpenFailure::Other, errno);
    handle_ = fd;
    opened = identityFrom(status);
    return OpenFailure::None;
}

File::Created File::createNew(const std::string& path, int& error) {
    close();
    error = 0;
    handle_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (handle_ >= 0) return Created::Yes;
    error = errno;
    return errno == EEXIST ? Created::AlreadyExists : Created::Failed;
}

std::optional<FileIdentity> File::identity() const noexcept {
    struct stat status {};
    if (handle_ < 0 || ::fstat(handle_, &status) != 0) return std::nullopt;
    return identityFrom(status);
}

// One successful call may return fewer bytes than asked; only 0 for a non-zero size means the end.
IoResult File::read(char* into, std::size_t size) noexcept {
    for (;;) {
        const ssize_t got = ::read(handle_, into, size);
        if (got >= 0) return {static_cast<std::size_t>(got), 0};
        if (errno != EINTR) return {0, errno};
    }
}

IoResult File::readAt(std::uint64_t offset, char* into, std::size_t size) noexcept {
    for (;;) {
        const ssize_t got = ::pread(handle_, into, size, static_cast<off_t>(offset));
        if (got >= 0) return {static_cast<std::size_t>(got), 0};
        if (errno != EINTR) return {0, errno};
    }
}

int File::seek(std::uint64_t offset) noexcept {
    const off_t wanted = static_cast<off_t>(offset);
    // lseek returns the position reached, so equality with the wanted one is success.
    return ::lseek(handle_, wanted, SEEK_SET) == wanted ? 0 : errno;
}

int File::writeAll(const char* bytes, std::size_t size) noexcept {
    std::size_t done = 0;
    while (done < size) {
        // A write may take only part: if 4 of 10 bytes go out, the next turn offers the 6 from
        // bytes + 4. After an error, the earlier bytes stay written.
        const ssize_t written = ::write(handle_, bytes + done, size - done);
        if (written < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        done += static_cast<std::size_t>(written);
    }
    return 0;
}

int File::close() noexcept {
    if (handle_ < 0) return 0;
    // Not repeated on EINTR: Linux has released the descriptor by then, and its number may already
    // belong to another open file. For the same reason handle_ is cleared whatever the result.
    const int result = ::close(handle_);
    handle_ = -1;
    return result == 0 ? 0 : errno;
}

} // namespace tesvira::platform
