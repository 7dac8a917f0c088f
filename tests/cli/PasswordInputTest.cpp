// Reading a password in the process itself: a line is read up to the limit
// and not a byte further, the process that reads one can no longer be
// dumped or traced, and a password file is taken only when nobody else may
// read it, and only when it is a regular file. Every reading runs in a forked child, so this test
// process stays dumpable; the child writes what it found as one text. On
// Windows (no fork) the reading runs in the test process: all it changes
// there is that a crash would invoke no error reporting.
#include "cli/PasswordInput.h"
#include "cli/TerminalInput.h"
#include "dbaccess/Database.h"
#include "platform/SystemErrorText.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace tesvira {
namespace {

using test::TempDir;

bool writeAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

std::string readAll(int fd) {
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return text;
        text.append(buffer, static_cast<std::size_t>(n));
    }
}

// Runs work in a forked child and returns the text it gave, or a text that
// says how the child failed. On Windows: here.
std::string inChild(const std::function<std::string()>& work) {
#ifdef _WIN32
    return work();
#else
    int result[2];
    if (::pipe(result) != 0) return "no pipe";
    const pid_t child = ::fork();
    if (child < 0) return "no fork";
    if (child == 0) {
        ::close(result[0]);
        ::_exit(writeAll(result[1], work()) ? 0 : 1);
    }
    ::close(result[1]);
    const std::string text = readAll(result[0]);
    ::close(result[0]);
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return "the child failed: " + text;
    }
    return text;
#endif
}

// A pipe that holds input and is closed for writing: its read end.
int pipeHolding(const std::string& input) {
    int fds[2];
#ifdef _WIN32
    if (::_pipe(fds, 65536, _O_BINARY | _O_NOINHERIT) != 0) return -1;
#else
    if (::pipe(fds) != 0) return -1;
#endif
    const bool written = writeAll(fds[1], input);
    ::close(fds[1]);
    if (!written) {
        ::close(fds[0]);
        return -1;
    }
    return fds[0];
}

const char* outcomeName(SecretLine::Outcome outcome) {
    switch (outcome) {
    case SecretLine::Outcome::Read:
        return "read";
    case SecretLine::Outcome::NoInput:
        return "no input";
    case SecretLine::Outcome::TooLong:
        return "too long";
    case SecretLine::Outcome::Failed:
        return "failed";
    }
    return "?";
}

// readSecretLine from a pipe with the database's limit: what it gave, and
// what it left in the pipe, which tells how far it read.
TEST(ReadSecretLine, ReadsUpToTheLimitAndNotAByteFurther) {
    const std::size_t limit = Database::kMaxParameterBytes;
    const std::string x255(limit, 'x');
    const std::string x256(limit + 1, 'x');
    struct {
        const char* name;
        std::string input;
        std::string found; // "outcome|text|left in the pipe"
    } const cases[] = {
        {"255 bytes and LF", x255 + "\nsonra", "read|" + x255 + "|sonra"},
        {"255 bytes and CR LF", x255 + "\r\nsonra", "read|" + x255 + "|sonra"},
        {"255 bytes and CR at the end", x255 + "\r", "read|" + x255 + "|"},
        {"255 bytes at the end", x255, "read|" + x255 + "|"},
        {"256 bytes: stops after the 256th", x256 + "sonra\n", "too long||sonra\n"},
        {"256 bytes and LF: stops before the LF", x256 + "\n", "too long||\n"},
        {"255 bytes, CR and a byte more", x255 + "\ryz", "too long||z"},
        {"255 bytes, two CRs", x255 + "\r\r\n", "too long||\n"},
        {"a CR inside is kept", "a\rb\r\n", "read|a\rb|"},
        {"an empty line", "\nsonra", "read||sonra"},
        {"nothing", "", "no input||"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(inChild([&] {
                      const int fd = pipeHolding(c.input);
                      if (fd < 0) return std::string("no pipe");
                      const SecretLine line = readSecretLine(fd, "şifre: ", limit);
                      return std::string(outcomeName(line.outcome)) + "|" + line.text + "|" + readAll(fd);
                  }),
                  c.found);
    }
}

// The password from a file and from standard input (a pipe): read as
// written, and the process is dumpable before and no longer after (on
// Windows: a crash invokes error reporting, which writes dumps, before and
// no longer after).
TEST(PasswordInput, ReadingAPasswordMakesTheProcessNonDumpable) {
    TempDir dir;
    const std::string file = dir.file("sifre");
    std::ofstream(file, std::ios::binary) << "Gizli-Şifre_ğüşİ_42\r\nikinci satır\n";
#ifdef _WIN32
    const auto dumpable = [] { return std::string((::GetErrorMode() & SEM_NOGPFAULTERRORBOX) ? "0" : "1"); };
    const auto makeDumpable = [] { ::SetErrorMode(::GetErrorMode() & ~static_cast<UINT>(SEM_NOGPFAULTERRORBOX)); };
#else
    ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
    const auto dumpable = [] { return std::to_string(::prctl(PR_GET_DUMPABLE)); };
    const auto makeDumpable = [] {};
#endif
    const auto report = [&](const PasswordInput& input, const std::string& before) {
        return "before=" + before + " after=" + dumpable() + " password=" + input.password.value_or("<none>") +
               " refusal=" + input.refusal;
    };
    const std::string expected = "before=1 after=0 password=Gizli-Şifre_ğüşİ_42 refusal=";
    makeDumpable();
    EXPECT_EQ(inChild([&] {
                  const std::string before = dumpable();
                  return report(passwordFromFile(file), before);
              }),
              expected);
    makeDumpable();
    EXPECT_EQ(inChild([&] {
                  const std::string before = dumpable();
                  const int fd = pipeHolding("Gizli-Şifre_ğüşİ_42\n");
                  const int savedInput = ::dup(0);
                  if (fd < 0 || savedInput < 0 || ::dup2(fd, 0) != 0) return std::string("no pipe");
                  const PasswordInput input = passwordFromStandardInput();
                  ::dup2(savedInput, 0);
                  ::close(savedInput);
                  ::close(fd);
                  return report(input, before);
              }),
              expected);
#ifndef _WIN32
    EXPECT_EQ(::prctl(PR_GET_DUMPABLE), 1) << "this process itself was made non-dumpable";
#endif
}

#ifdef _WIN32
// On Windows, which has no owner and mode bits of that kind, a regular file
// is taken, read-only or not; links are not tried here (making one takes a
// privilege).
TEST(PasswordInput, OnWindowsAPasswordFileIsTakenWhenItIsARegularFile) {
    const std::string password = "Gizli-Şifre_ğüşİ_42";
    for (const bool readOnly : {false, true}) {
        SCOPED_TRACE(readOnly ? "read-only" : "read-write");
        TempDir dir;
        const std::string file = dir.file("sifre.txt");
        std::ofstream(file, std::ios::binary) << password << "\r\n";
        if (readOnly) {
            ASSERT_TRUE(::SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_READONLY));
        }
        const PasswordInput input = passwordFromFile(file);
        EXPECT_EQ(input.password.value_or("<none>"), password);
        EXPECT_EQ(input.refusal, "");
        ::SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_NORMAL);
    }
}

// A name that holds no regular file is refused at once, by what it is: a
// pipe (one whose server waits for a client to write) never holds the
// program up, nor does a device; a missing file says the system's reason.
TEST(PasswordInput, PasswordFileThatIsNoRegularFileIsRefusedWithoutWaiting) {
    TempDir dir;
    const std::string folder = dir.file("sifre-klasoru");
    std::filesystem::create_directory(folder);
    const std::string pipe = "\\\\.\\pipe\\tesvira-sifre-" + std::to_string(::GetCurrentProcessId());
    const HANDLE server =
        ::CreateNamedPipeA(pipe.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 512, 512, 0, nullptr);
    ASSERT_NE(server, INVALID_HANDLE_VALUE) << ::GetLastError();
    const std::string missing = dir.file("yok");
    const struct {
        const char* name;
        std::string path;
        std::string refusal;
    } cases[] = {
        {"Pipe", pipe, "şifre dosyası düz bir dosya değil: " + pipe},
        {"Device", "NUL", "şifre dosyası düz bir dosya değil: NUL"},
        {"Folder", folder, "şifre dosyası düz bir dosya değil: " + folder},
        {"Missing", missing,
         "şifre dosyası açılamadı: " + missing + " (" + platform::systemErrorText(ERROR_FILE_NOT_FOUND) + ")"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PasswordInput input = passwordFromFile(c.path);
        EXPECT_EQ("password=" + input.password.value_or("<none>") + " refusal=" + input.refusal,
                  "password=<none> refusal=" + c.refusal);
    }
    ::CloseHandle(server);
}
#else
// Which password files are taken: only a regular file of this user that
// nobody else may read or write, named directly. A refusal says why and names
// the file, never the password.
TEST(PasswordInput, PasswordFileIsTakenOnlyWhenNobodyElseMayReadIt) {
    const std::string password = "Gizli-Şifre_ğüşİ_42";
    struct {
        const char* name;
        mode_t mode;
        bool otherOwner;
        bool symbolicLink;
        const char* refusal; // "" when it is taken
    } const cases[] = {
        {"OwnerReadWrite", 0600, false, false, ""},
        {"OwnerReadOnly", 0400, false, false, ""},
        {"ReadableByOthers", 0644, false, false,
         "şifre dosyasını başkaları da okuyabilir ya da değiştirebilir (izinleri 0644; 0600 ya da 0400 olmalı): "},
        {"ReadableByTheGroup", 0640, false, false,
         "şifre dosyasını başkaları da okuyabilir ya da değiştirebilir (izinleri 0640; 0600 ya da 0400 olmalı): "},
        {"AnotherUsers", 0600, true, false, "şifre dosyası size ait değil: "},
        {"SymbolicLink", 0600, false, true, "şifre dosyası sembolik bağ olamaz: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string file = dir.file("sifre");
        std::ofstream(file) << password << "\n";
        ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);
        if (c.otherOwner && ::chown(file.c_str(), 65534, 65534) != 0) {
            std::printf("%s left out: cannot give the file to another user here\n", c.name);
            continue;
        }
        std::string named = file;
        if (c.symbolicLink) {
            named = dir.file("sifre-bag");
            std::filesystem::create_symlink(file, named);
        }
        const std::string expected = std::string(c.refusal).empty()
                                         ? "password=" + password + " refusal="
                                         : "password=<none> refusal=" + std::string(c.refusal) + named;
        EXPECT_EQ(inChild([&] {
                      const PasswordInput input = passwordFromFile(named);
                      return "password=" + input.password.value_or("<none>") + " refusal=" + input.refusal;
                  }),
                  expected);
    }
}

// A name that holds no regular file is refused at once, by what it is: a
// FIFO with no writer never holds the program up, and a missing file says the
// system's reason in the user's language.
TEST(PasswordInput, PasswordFileThatIsNoRegularFileIsRefusedWithoutWaiting) {
    TempDir dir;
    const std::string fifo = dir.file("sifre-fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string folder = dir.file("sifre-klasoru");
    std::filesystem::create_directory(folder);
    ASSERT_EQ(::chmod(folder.c_str(), 0700), 0);
    const std::string missing = dir.file("yok");
    const struct {
        const char* name;
        std::string path;
        std::string refusal;
    } cases[] = {
        {"FIFO", fifo, "şifre dosyası düz bir dosya değil: " + fifo},
        {"Folder", folder, "şifre dosyası düz bir dosya değil: " + folder},
        {"Missing", missing, "şifre dosyası açılamadı: " + missing + " (Böyle bir dosya ya da dizin yok)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(inChild([&] {
                      const PasswordInput input = passwordFromFile(c.path);
                      return "password=" + input.password.value_or("<none>") + " refusal=" + input.refusal;
                  }),
                  "password=<none> refusal=" + c.refusal);
    }
}

#endif

} // namespace
} // namespace tesvira
