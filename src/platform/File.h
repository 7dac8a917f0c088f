#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

namespace tesvira::platform {

// Paths are UTF-8. Error codes are the system's own (errno on POSIX, Win32's
// GetLastError on Windows), for systemErrorText(); 0 is no error.

// What tells whether a file was written, cut, replaced or removed: which
// file it is (device and file number), its size and its modification time to
// the nanosecond.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t fileNumber = 0;
    std::uint64_t size = 0;
    std::int64_t modifiedSeconds = 0;
    std::int64_t modifiedNanoseconds = 0;

    bool sameFile(const FileIdentity& other) const noexcept {
        return device == other.device && fileNumber == other.fileNumber;
    }
    bool sameContent(const FileIdentity& other) const noexcept {
        return size == other.size && modifiedSeconds == other.modifiedSeconds &&
               modifiedNanoseconds == other.modifiedNanoseconds;
    }
};

// True when path names a regular file (symbolic links followed); a
// directory or anything else of that name counts as missing.
bool isRegularFile(const std::string& path);

// The identity of the file that path names now; nothing when it names none.
std::optional<FileIdentity> identityOf(const std::string& path) noexcept;

// A new file at path, made here and opened for writing in binary mode (never
// an existing file, nor one that a link points to); nullptr and error set
// when it cannot be made (alreadyExistsError() when something is there).
std::FILE* createNewFile(const std::string& path, int& error) noexcept;

// The system's code for "the file exists already".
int alreadyExistsError() noexcept;

// Bytes moved by one read, or the error that stopped it.
struct IoResult {
    std::size_t bytes = 0;
    int error = 0;
};

// An open file of the system; closed when it ends. Calls interrupted by a
// signal are made again.
class File {
public:
    File() noexcept = default;
    ~File();
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Why openForSharedReading failed.
    enum class OpenFailure {
        None,
        NoPermission,   // the user may not read it
        HeldForWriting, // another program holds a write lock on it
        NotRegularFile, // a directory, a FIFO, a device...
        Other,          // any other system error
    };

    // Opens a regular file for reading, shared with readers only as far as
    // the system's locks allow (POSIX: a flock(2) shared lock and an
    // open-file-description read lock, both without waiting, so a program
    // holding either kind of write lock makes it fail, and a program asking
    // for either kind of write lock while it is open is refused). Never waits
    // for a writer of a FIFO. error: the system's code (0 for a file that is
    // not a regular one); opened: the file's identity as it was opened. An
    // open file is closed first. Windows: opened with others allowed to read
    // only (FILE_SHARE_READ): a program holding it open for writing makes it
    // fail (ERROR_SHARING_VIOLATION: HeldForWriting), and nobody can open it
    // for writing while it is open. The identity there: the volume's serial
    // number, the file index, the size and the last write time (100 ns).
    OpenFailure openForSharedReading(const std::string& path, int& error, FileIdentity& opened);

    // Creates path for writing; never opens a file that exists already.
    enum class Created { Yes, AlreadyExists, Failed };
    Created createNew(const std::string& path, int& error);

    bool isOpen() const noexcept { return handle_ != -1; }

    // The open file's identity now; nothing when the system cannot say.
    std::optional<FileIdentity> identity() const noexcept;

    // Reads from the current position; 0 bytes at the end of the file.
    IoResult read(char* into, std::size_t size) noexcept;
    // Reads from offset, leaving the current position alone.
    IoResult readAt(std::uint64_t offset, char* into, std::size_t size) noexcept;
    // Moves the current position to offset; 0 or the error.
    int seek(std::uint64_t offset) noexcept;
    // Writes all of the bytes; 0 or the error.
    int writeAll(const char* bytes, std::size_t size) noexcept;
    // Closes the file (its locks go with it); 0 or the error. Closing a
    // closed file does nothing.
    int close() noexcept;

private:
    // The system's handle (a file descriptor on POSIX, a HANDLE on Windows);
    // -1 when closed.
    std::intptr_t handle_ = -1;
};

} // namespace tesvira::platform
