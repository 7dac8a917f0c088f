/*
 * Implements the file functions over Win32 handles, with UTF-8 paths converted to wide strings
 * before each call that takes one. File keeps its HANDLE as an integer, stored only when an open
 * has succeeded, and close() or a move gives it up. Reads and writes are cut to sizes that a DWORD
 * can hold. The error code has to be fetched right after the call that failed, since cleanup calls
 * such as CloseHandle may replace it.
 */
#include "platform/File.h"
#include "platform/WindowsText.h"

#include <fcntl.h>

#include <io.h>
#include <utility>
#include <windows.h>

namespace tesvira::platform {
namespace {

// The closed value -1 has the same bits as INVALID_HANDLE_VALUE.
HANDLE asHandle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

// FILETIME counts 100 ns since 1601-01-01; the identity counts from 1970.
constexpr std::int64_t kTicksPerSecond = 10'000'000;
constexpr std::int64_t kSecondsFrom1601To1970 = 11'644'473'600;

// Windows gives 64-bit values as two 32-bit halves; the high half is widened before the shift,
// which would otherwise push it out of its type. A size with high 1 and low 0 is 4,294,967,296
// bytes. For the time, 116,444,736,010,000,005 ticks are 11,644,473,601 seconds and 5 ticks, which
// gives 1 second and 500 nanoseconds after 1970.
FileIdentity identityFrom(const BY_HANDLE_FILE_INFORMATION& information) {
    const std::int64_t ticks =
        static_cast<std::int64_t>((static_cast<std::uint64_t>(information.ftLastWriteTime.dwHighDateTime) << 32) |
                                  information.ftLastWriteTime.dwLowDateTime);
    return {information.dwVolumeSerialNumber,
            (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow,
            (static_cast<std::uint64_t>(information.nFileSizeHigh) << 32) | information.nFileSizeLow,
            ticks / kTicksPerSecond - kSecondsFrom1601To1970, (ticks % kTicksPerSecond) * 100};
}

std::optional<FileIdentity> identityOfHandle(HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION information;
    if (!::GetFileInformationByHandle(handle, &information)) return std::nullopt;
    return identityFrom(information);
}

int lastError() { return static_cast<int>(::GetLastError()); }

} // namespace

// Error codes on Windows are Win32's (GetLastError).

bool isRegularFile(const std::string& path) {
    const DWORD attributes = ::GetFileAttributesW(windows::wideFromUtf8(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
}

// FILE_FLAG_BACKUP_SEMANTICS lets CreateFileW open folders, so a folder has an identity too. The
// conversion of the path allocates and may throw; the catch turns that into "nothing" because an
// exception leaving a noexcept function would end the program.
std::optional<FileIdentity> identityOf(const std::string& path) noexcept {
    try {
        // No access asked, so no other program's share mode can refuse it.
        const HANDLE handle = ::CreateFileW(windows::wideFromUtf8(path).c_str(), 0,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
        std::optional<FileIdentity> identity = identityOfHandle(handle);
        ::CloseHandle(handle);
        return identity;
    } catch (...) {
        return std::nullopt;
    }
}

std::FILE* createNewFile(const std::string& path, int& error) noexcept {
    try {
        // CREATE_NEW: never an existing file, nor a link's target.
        const HANDLE handle = ::CreateFileW(windows::wideFromUtf8(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                                            nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            error = lastError();
            return nullptr;
        }
        // Ownership passes along: on success the descriptor owns the handle, and after _fdopen the
        // stream owns the descriptor. So each failure closes just the outermost owner: CloseHandle
        // here, _close below.
        const int fd = ::_open_osfhandle(reinterpret_cast<std::intptr_t>(handle), _O_WRONLY | _O_BINARY);
        if (fd < 0) {
            ::CloseHandle(handle);
            // The C runtime reports its failures in errno, not GetLastError, so a fixed Win32 code
            // stands in for them here and below.
            error = ERROR_TOO_MANY_OPEN_FILES;
            return nullptr;
        }
        std::FILE* file = ::_fdopen(fd, "wb");
        if (!file) {
            ::_close(fd);
            error = ERROR_NOT_ENOUGH_MEMORY;
            return nullptr;
        }
        error = 0;
        return file;
    } catch (...) {
        error = ERROR_NOT_ENOUGH_MEMORY;
        return nullptr;
    }
}

int alreadyExistsError() noexcept { return ERROR_FILE_EXISTS; }

File::~File() { close(); }

File::File(File&& other) noexcept : handle_(std::exchange(other.handle_, -1)) {}

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        // Closing first keeps the handle held so far from leaking when it is replaced.
        close();
        handle_ = std::exchange(other.handle_, -1);
    }
    return *this;
}

// Windows' share rule: opened for reading with others allowed to read only.
// A program that holds the file open for writing makes the open fail
// (ERROR_SHARING_VIOLATION), and while it is open nobody can open it for
// writing, nor delete or rename it.
File::OpenFailure File::openForSharedReading(const std::string& path, int& error, FileIdentity& opened) {
    close();
    error = 0;
    const std::wstring wide = windows::wideFromUtf8(path);
    // A folder opens as nothing (ERROR_ACCESS_DENIED, which would read as a
    // permission), so it is told apart first.
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    // INVALID_FILE_ATTRIBUTES has all its bits set and would pass for a folder, so it is excluded
    // first. A path whose attributes cannot be read goes on to CreateFileW, which supplies the
    // error code.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0)
        return OpenFailure::NotRegularFile;
    const HANDLE handle = ::CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        error = lastError();
        switch (error) {
        case ERROR_ACCESS_DENIED:
            return OpenFailure::NoPermission;
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
            return OpenFailure::HeldForWriting;
        default:
            return OpenFailure::Other;
        }
    }
    // A device (CON, COM1...) or a pipe by that name.
    if (::GetFileType(handle) != FILE_TYPE_DISK) {
        ::CloseHandle(handle);
        return OpenFailure::NotRegularFile;
    }
    const std::optional<FileIdentity> identity = identityOfHandle(handle);
    if (!identity) {
        // Saved before CloseHandle, which may change the last error.
        error = lastError();
        ::CloseHandle(handle);
        return OpenFailure::Other;
    }
    handle_ = reinterpret_cast<std::intptr_t>(handle);
    opened = *identity;
    return OpenFailure::None;
}

File::Created File::createNew(const std::string& path, int& error) {
    close();
    error = 0;
    // Others may open the new file for reading while it is being written, but not for writing.
    const HANDLE handle = ::CreateFileW(windows::wideFromUtf8(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                        CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
        handle_ = reinterpret_cast<std::intptr_t>(handle);
        return Created::Yes;
    }
    error = lastError();
    return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ? Created::AlreadyExists : Created::Failed;
}

std::optional<FileIdentity> File::identity() const noexcept {
    if (!isOpen()) return std::nullopt;
    return identityOfHandle(asHandle(handle_));
}

IoResult File::read(char* into, std::size_t size) noexcept {
    DWORD got = 0;
    // At most 1 GiB per call, because ReadFile takes a 32-bit count: a size of exactly 4 GiB would
    // become 0 in the cast and look like the end of the file. Callers wanting more must call
    // again.
    const DWORD wanted = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
    if (::ReadFile(asHandle(handle_), into, wanted, &got, nullptr)) return {got, 0};
    const int error = lastError();
    // The end of the data is no error here: it is reported as 0 bytes, as on POSIX.
    if (error == ERROR_HANDLE_EOF || error == ERROR_BROKEN_PIPE) return {0, 0};
    return {0, error};
}

IoResult File::readAt(std::uint64_t offset, char* into, std::size_t size) noexcept {
    // A read at an offset moves a synchronous handle's position: it is put back.
    LARGE_INTEGER zero{};
    LARGE_INTEGER position{};
    // Moving by zero from the current position changes nothing and only reports where it is.
    if (!::SetFilePointerEx(asHandle(handle_), zero, &position, FILE_CURRENT)) return {0, lastError()};
    OVERLAPPED at{};
    // The offset travels in two halves: 0x100000010 becomes Offset 0x10 and OffsetHigh 1.
    at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD got = 0;
    const DWORD wanted = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
    IoResult result{};
    if (::ReadFile(asHandle(handle_), into, wanted, &got, &at)) {
        result.bytes = got;
    } else if (const int error = lastError(); error != ERROR_HANDLE_EOF) {
        result.error = error;
    }
    // The position is put back after a failed read too, and the read's own error is kept. If only
    // this step fails, the bytes are given up, since a later read() would go on from the wrong
    // place.
    if (!::SetFilePointerEx(asHandle(handle_), position, nullptr, FILE_BEGIN) && result.error == 0)
        result = {0, lastError()};
    return result;
}

int File::seek(std::uint64_t offset) noexcept {
    LARGE_INTEGER wanted{};
    wanted.QuadPart = static_cast<LONGLONG>(offset);
    return ::SetFilePointerEx(asHandle(handle_), wanted, nullptr, FILE_BEGIN) ? 0 : lastError();
}

int File::writeAll(const char* bytes, std::size_t size) noexcept {
    std::size_t done = 0;
    while (done < size) {
        const std::size_t left = size - done;
        // 2.5 GiB go out as chunks of 1, 1 and 0.5 GiB; done advances by what was really written.
        const DWORD chunk = left > 0x40000000 ? 0x40000000 : static_cast<DWORD>(left);
        DWORD written = 0;
        if (!::WriteFile(asHandle(handle_), bytes + done, chunk, &written, nullptr)) return lastError();
        done += written;
    }
    return 0;
}

int File::close() noexcept {
    if (!isOpen()) return 0;
    // handle_ is set to -1 before the result is known, so a failed close is not tried again by the
    // destructor.
    const BOOL closed = ::CloseHandle(asHandle(std::exchange(handle_, -1)));
    return closed ? 0 : lastError();
}

} // namespace tesvira::platform
