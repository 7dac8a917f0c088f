#include "StockListFileFixture.h"
#include "dbaccess/Cp1254.h"
#include "import/StockListFile.h"
#include "import/StockListRecord.h"

#include "support/StockListWriter.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <new>
#include <random>
#include <string>
#include <vector>

// The stock list reader where it meets POSIX: a line read under a memory
// limit, a list changed while read, what is not a readable regular file, and
// the locks of other programs.
namespace tesvira {
namespace {

using test::markedListLine;

// The address space this process uses now, in bytes (VmSize); 0 when unknown.
std::size_t addressSpaceInUse() {
    std::ifstream status("/proc/self/status");
    std::string word;
    while (status >> word) {
        if (word == "VmSize:") {
            std::size_t kilobytes = 0;
            status >> kilobytes;
            return kilobytes * 1024;
        }
    }
    return 0;
}

// Reads the list's lines, with the line limit given, in a child process whose
// address space may grow by 128 MB at most. Its exit status: 0 when it read
// the expected lines, 1 other lines, 2 when memory ran out, 3 when the memory
// limit could not be set; 128 + the signal's number when one ended it.
int readUnderAMemoryLimit(const std::string& path, std::size_t lineLimit, const std::vector<std::string>& expected) {
    const pid_t child = ::fork();
    if (child < 0) return -1;
    if (child == 0) {
        const std::size_t inUse = addressSpaceInUse();
        const rlimit limit{inUse + (std::size_t{128} << 20), inUse + (std::size_t{128} << 20)};
        if (inUse == 0 || ::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(3);
        try {
            StockListFile file;
            file.setLineLimit(lineLimit);
            if (!file.open(path)) ::_exit(1);
            std::vector<std::string> lines;
            while (!file.atEnd() && lines.size() <= expected.size()) lines.push_back(file.readLine());
            ::_exit(lines == expected ? 0 : 1);
        } catch (const std::bad_alloc&) {
            ::_exit(2);
        }
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A line of 512 MB (NUL bytes, no line feed among them) between data lines, in
// a Windows-1254 and in a UTF-8 list: with the limit the list is read under a
// memory limit that the whole line would exceed.
TEST_F(StockListFileTest, HalfAGigabyteLineIsReadInFlatMemoryWithALimit) {
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer reserves terabytes of address space for its shadow, which
    // no address-space limit leaves room for, and reads every byte slowly.
    GTEST_SKIP() << "an address-space limit and AddressSanitizer do not mix";
#endif
    const std::string first = markedListLine("8699514010019", cp("ŞURUP"), "25,00", "8", "01.02.2008", "12,50");
    const std::string last = markedListLine("8699514010026", cp("İĞNE"), "10,00", "18", "03.04.2009", "7,25");
    const std::vector<std::string> expected = {"h1", "h2", first, first, last};
    const off_t longLine = off_t{512} << 20;
    for (const bool utf8 : {false, true}) {
        SCOPED_TRACE(utf8 ? "UTF-8" : "Windows-1254");
        const std::string head = "h1\r\nh2\r\n" + first + "\r\n" + first; // the long line starts with a data line
        const std::string start = utf8 ? kByteOrderMark + utf8FromCp1254(head) : head;
        const std::string end = utf8 ? "\r\n" + utf8FromCp1254(last) + "\r\n" : "\r\n" + last + "\r\n";
        const std::string path = writeFile(start);
        const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        const off_t endAt = static_cast<off_t>(start.size()) + longLine;
        EXPECT_EQ(::ftruncate(fd, endAt), 0);
        EXPECT_EQ(::pwrite(fd, end.data(), end.size(), endAt), static_cast<ssize_t>(end.size()));
        ::close(fd);

        EXPECT_EQ(readUnderAMemoryLimit(path, kLastColumnRead, expected), 0);
        // The memory limit is real: without the line limit the list is not read.
        if (!utf8) {
            EXPECT_NE(readUnderAMemoryLimit(path, 0, expected), 0);
        }
        std::filesystem::remove(path);
    }
}

// ---------------------------------------------------------------------------
// The list changed while it is read

// Moves the file's modification time on by the nanoseconds given.
void moveModificationTime(const std::string& path, long nanoseconds) {
    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    timespec times[2] = {status.st_atim, status.st_mtim};
    times[1].tv_sec += nanoseconds / 1000000000L;
    times[1].tv_nsec += nanoseconds % 1000000000L;
    if (times[1].tv_nsec >= 1000000000L) {
        times[1].tv_nsec -= 1000000000L;
        ++times[1].tv_sec;
    }
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// Gives the file at path the times of the file at model.
void copyTimes(const std::string& model, const std::string& path) {
    struct stat status {};
    ASSERT_EQ(::stat(model.c_str(), &status), 0);
    const timespec times[2] = {status.st_atim, status.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

void writeAt(const std::string& path, const std::string& text, off_t offset) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::pwrite(fd, text.data(), text.size(), offset), static_cast<ssize_t>(text.size()));
    ::close(fd);
}

TEST_F(StockListFileTest, ChangedSinceOpenSeesTheListWrittenCutGrownReplacedOrRemoved) {
    const std::string content = "h1\r\nh2\r\n8699514010019 PAROL\r\n";
    const std::string copy = pathOf("kopya");
    struct {
        const char* name;
        std::function<void(const std::string& path)> change;
        bool changed;
    } const cases[] = {
        {"untouched", [](const std::string&) {}, false},
        {"rewritten in place, the same size",
         [](const std::string& path) {
             writeAt(path, "h1\r\nh2\r\n8699514010026 ASPIR\r\n", 0);
             moveModificationTime(path, 1000000000L);
         },
         true},
        {"its modification time moved on by a nanosecond",
         [](const std::string& path) { moveModificationTime(path, 1); }, true},
        {"cut short", [](const std::string& path) { ASSERT_EQ(::truncate(path.c_str(), 8), 0); }, true},
        {"grown at its end, its modification time kept",
         [&](const std::string& path) {
             std::filesystem::copy_file(path, copy, std::filesystem::copy_options::overwrite_existing);
             copyTimes(path, copy);
             writeAt(path, "8699514010026 ASPIR\r\n", static_cast<off_t>(content.size()));
             copyTimes(copy, path);
         },
         true},
        {"replaced by a rename with the same size and times",
         [&](const std::string& path) {
             std::filesystem::copy_file(path, copy, std::filesystem::copy_options::overwrite_existing);
             copyTimes(path, copy);
             ASSERT_EQ(::rename(copy.c_str(), path.c_str()), 0);
         },
         true},
        {"removed", [](const std::string& path) { ASSERT_EQ(::unlink(path.c_str()), 0); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = writeFile(content);
        StockListFile file;
        EXPECT_FALSE(file.changedSinceOpen()) << "nothing open";
        ASSERT_TRUE(file.open(path));
        EXPECT_EQ(file.readLine(), "h1");
        EXPECT_FALSE(file.changedSinceOpen());
        c.change(path);
        EXPECT_EQ(file.changedSinceOpen(), c.changed);
        while (!file.atEnd()) file.readLine();
        EXPECT_EQ(file.changedSinceOpen(), c.changed) << "after the last line";
        StockListFile moved(std::move(file));
        EXPECT_EQ(moved.changedSinceOpen(), c.changed) << "moved";
        moved.close();
        EXPECT_FALSE(moved.changedSinceOpen()) << "closed";
    }
}

// ---------------------------------------------------------------------------
// Opening

TEST_F(StockListFileTest, ExistsOnlyAsARegularFile) {
    const std::string file = writeFile("x");
    ASSERT_EQ(::mkdir(pathOf("dir").c_str(), 0755), 0);
    ASSERT_EQ(::mkfifo(pathOf("fifo").c_str(), 0644), 0);
    ASSERT_EQ(::symlink(file.c_str(), pathOf("link").c_str()), 0);
    ASSERT_EQ(::symlink(pathOf("nowhere").c_str(), pathOf("dangling").c_str()), 0);
    struct {
        std::string path;
        bool exists;
    } const cases[] = {
        {file, true},
        {pathOf("link"), true},
        {pathOf("missing"), false},
        {pathOf("dir"), false},
        {pathOf("fifo"), false},
        {pathOf("dangling"), false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(stockListExists(c.path), c.exists);
    }
    // A directory by the list's own name.
    const std::string listDir = pathOf("sub");
    ASSERT_EQ(::mkdir(listDir.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((listDir + "/KAMUSTOK.TXT").c_str(), 0755), 0);
    EXPECT_FALSE(stockListExists(listDir + "/KAMUSTOK.TXT"));
}

TEST_F(StockListFileTest, OpenFailsOnWhatIsNotAReadableFile) {
    ASSERT_EQ(::mkdir(pathOf("KAMUSTOK.TXT").c_str(), 0755), 0);
    ASSERT_EQ(::mkfifo(pathOf("fifo").c_str(), 0644), 0); // must not wait for a writer
    using Failure = StockListFile::OpenFailure;
    const struct {
        std::string path;
        Failure failure;
        int code;
    } cases[] = {
        {pathOf("missing"), Failure::Other, ENOENT},
        {pathOf("KAMUSTOK.TXT"), Failure::NotRegularFile, 0},
        {pathOf("fifo"), Failure::NotRegularFile, 0},
        {std::string(), Failure::Other, ENOENT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        StockListFile file;
        EXPECT_FALSE(file.open(c.path));
        EXPECT_FALSE(file.isOpen());
        EXPECT_EQ(file.openFailure(), c.failure);
        EXPECT_EQ(file.openErrno(), c.code);
        EXPECT_TRUE(file.atEnd());
        EXPECT_EQ(file.readLine(), "");
    }
}

TEST_F(StockListFileTest, OpenFailsWithoutReadPermission) {
    const std::string unreadable = writeFile("h1\nh2\n");
    const std::string readable = writeFile("h1\nh2\n", "OKUNUR.TXT");
    ASSERT_EQ(::chmod(unreadable.c_str(), 0200), 0);
    ASSERT_EQ(::chmod(readable.c_str(), 0644), 0);
    if (::geteuid() != 0) {
        StockListFile file;
        EXPECT_FALSE(file.open(unreadable));
        EXPECT_EQ(file.openFailure(), StockListFile::OpenFailure::NoPermission);
        EXPECT_TRUE(file.open(readable));
        EXPECT_EQ(file.openFailure(), StockListFile::OpenFailure::None);
        return;
    }
    // Root reads every file, so the check runs as an unprivileged user in a
    // child process: 0 = refused as it should be, 1 = opened anyway, 2 = the
    // readable file did not open either, 3 = could not become that user,
    // 4 = refused for another reason than the permission.
    ASSERT_EQ(::chmod(dir_.c_str(), 0755), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
        StockListFile file;
        if (file.open(unreadable)) ::_exit(1);
        if (file.openFailure() != StockListFile::OpenFailure::NoPermission) ::_exit(4);
        ::_exit(file.open(readable) ? 0 : 2);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// ---------------------------------------------------------------------------
// Sharing: readers only

enum class Lock { FlockExclusive, FlockShared, OfdWrite, OfdRead, PosixWrite, PosixRead };

const char* lockName(Lock lock) {
    switch (lock) {
    case Lock::FlockExclusive:
        return "flock exclusive";
    case Lock::FlockShared:
        return "flock shared";
    case Lock::OfdWrite:
        return "OFD write";
    case Lock::OfdRead:
        return "OFD read";
    case Lock::PosixWrite:
        return "POSIX write";
    case Lock::PosixRead:
        return "POSIX read";
    }
    return "?";
}

// Only async-signal-safe calls: also used in forked children.
bool takeLock(int fd, Lock lock) {
    struct flock range {};
    range.l_whence = SEEK_SET;
    switch (lock) {
    case Lock::FlockExclusive:
        return ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    case Lock::FlockShared:
        return ::flock(fd, LOCK_SH | LOCK_NB) == 0;
    case Lock::OfdWrite:
        range.l_type = F_WRLCK;
        return ::fcntl(fd, F_OFD_SETLK, &range) == 0;
    case Lock::OfdRead:
        range.l_type = F_RDLCK;
        return ::fcntl(fd, F_OFD_SETLK, &range) == 0;
    case Lock::PosixWrite:
        range.l_type = F_WRLCK;
        return ::fcntl(fd, F_SETLK, &range) == 0;
    case Lock::PosixRead:
        range.l_type = F_RDLCK;
        return ::fcntl(fd, F_SETLK, &range) == 0;
    }
    return false;
}

// A child process that opens path for reading and writing, tries the lock and
// reports whether it got it; it keeps the lock until this object goes.
class LockInChild {
public:
    LockInChild(const std::string& path, Lock lock) {
        int ready[2];
        int hold[2];
        if (::pipe(ready) != 0 || ::pipe(hold) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            ::close(hold[1]);
            const int fd = ::open(path.c_str(), O_RDWR);
            const char got = fd >= 0 && takeLock(fd, lock) ? '1' : '0';
            if (::write(ready[1], &got, 1) != 1) ::_exit(1);
            char ignored;
            while (::read(hold[0], &ignored, 1) < 0 && errno == EINTR) {
            }
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(hold[0]);
        release_ = hold[1];
        char got = '0';
        if (pid_ > 0 && ::read(ready[0], &got, 1) == 1) locked_ = got == '1';
        ::close(ready[0]);
    }
    ~LockInChild() {
        if (release_ >= 0) ::close(release_);
        if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
    }
    LockInChild(const LockInChild&) = delete;
    LockInChild& operator=(const LockInChild&) = delete;

    bool locked() const { return locked_; }

private:
    pid_t pid_ = -1;
    int release_ = -1;
    bool locked_ = false;
};

TEST_F(StockListFileTest, OpenFailsWhileAnotherProcessHoldsAWriteLock) {
    const std::string path = writeFile("h1\nh2\n");
    struct {
        Lock lock;
        bool opens;
    } const cases[] = {
        {Lock::FlockExclusive, false}, {Lock::OfdWrite, false}, {Lock::PosixWrite, false},
        {Lock::FlockShared, true},     {Lock::OfdRead, true},   {Lock::PosixRead, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(lockName(c.lock));
        {
            LockInChild holder(path, c.lock);
            ASSERT_TRUE(holder.locked());
            StockListFile file;
            EXPECT_EQ(file.open(path), c.opens);
            EXPECT_EQ(file.isOpen(), c.opens);
            EXPECT_EQ(file.openFailure(),
                      c.opens ? StockListFile::OpenFailure::None : StockListFile::OpenFailure::HeldForWriting);
        }
        StockListFile file; // the holder is gone
        EXPECT_TRUE(file.open(path));
    }
}

TEST_F(StockListFileTest, OpenFailsWhileAnotherDescriptorHoldsAWriteLock) {
    const std::string path = writeFile("h1\nh2\n");
    for (const Lock lock : {Lock::FlockExclusive, Lock::OfdWrite}) {
        SCOPED_TRACE(lockName(lock));
        const int other = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(other, 0);
        ASSERT_TRUE(takeLock(other, lock));
        StockListFile file;
        EXPECT_FALSE(file.open(path));
        EXPECT_EQ(file.openFailure(), StockListFile::OpenFailure::HeldForWriting);
        ::close(other);
        EXPECT_TRUE(file.open(path));
    }
}

TEST_F(StockListFileTest, WritersAreRefusedWhileOpen) {
    const std::string path = writeFile("h1\nh2\n");
    for (const Lock lock : {Lock::FlockExclusive, Lock::OfdWrite, Lock::PosixWrite}) {
        SCOPED_TRACE(lockName(lock));
        StockListFile file;
        ASSERT_TRUE(file.open(path));
        EXPECT_FALSE(LockInChild(path, lock).locked());
        EXPECT_TRUE(LockInChild(path, Lock::FlockShared).locked()); // readers are welcome
        file.close();
        EXPECT_TRUE(LockInChild(path, lock).locked());
    }
}

// ---------------------------------------------------------------------------
// Read errors

TEST(StockListFileReadErrorTest, ReadErrorRaisesIoErrorNamingItsCode) {
    // Reading this process's memory file at offset 0 fails with EIO.
    StockListFile file;
    if (!file.open("/proc/self/mem")) GTEST_SKIP() << "/proc/self/mem cannot be opened here";
    try {
        file.atEnd();
        FAIL() << "no IoError";
    } catch (const IoError& error) {
        EXPECT_EQ(error.code(), EIO);
        const std::string message = error.what();
        EXPECT_NE(message.find("I/O error 5"), std::string::npos) << message;
        for (const char c : message) EXPECT_LT(static_cast<unsigned char>(c), 128u) << message;
    }
    EXPECT_THROW(file.readLine(), Error);
}

TEST(IoErrorTest, MessageIsAsciiUnderEveryLocale) {
    for (const int code : {EIO, EACCES, ENOSPC, 9999}) {
        const IoError error(code, "reading the stock list");
        SCOPED_TRACE(error.what());
        EXPECT_EQ(error.code(), code);
        EXPECT_EQ(std::string(error.what()).rfind("I/O error " + std::to_string(code) + " reading the stock list (", 0),
                  0u);
        for (const char c : std::string(error.what())) EXPECT_LT(static_cast<unsigned char>(c), 128u);
    }
}

} // namespace
} // namespace tesvira
