/*
 * Gets the password from the first line of a file or of standard input, and returns either its
 * text or the reason for a refusal. A file is opened once, and its type, owner and permissions are
 * checked on that open descriptor before a byte is read, so the checks and the reading concern the
 * same file. Both ways share the length limit of a connection parameter and refuse an empty line.
 */
#include "cli/PasswordInput.h"

#include "cli/TerminalInput.h"
#include "dbaccess/Database.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace tesvira {
namespace {

// What the refusal of a line longer than a password can be says of the limit.
std::string tooLongReason() {
    return "bağlantı en çok " + std::to_string(Database::kMaxParameterBytes) + " bayt (UTF-8) taşır";
}

// An empty optional marks the refusal; the successful returns below fill it and leave the reason
// empty.
PasswordInput refused(std::string reason) { return {std::nullopt, std::move(reason)}; }

std::string octal(mode_t mode) {
    // The mask leaves at most four octal digits, so the text fits with its terminator: mode
    // 0100644 becomes "0644".
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

// Closes the file on each way out of passwordFromFile. Copying is deleted because two owners would
// close the same descriptor number twice.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const noexcept { return fd_; }

private:
    int fd_;
};

} // namespace

PasswordInput passwordFromFile(const std::string& path) {
    // O_NONBLOCK: a FIFO or a device of that name must not hold the program
    // up before it is refused.
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (file.get() < 0) {
        // With O_NOFOLLOW, open fails with ELOOP if the last part of the path is a symbolic link;
        // links among the directories before it are still followed.
        if (errno == ELOOP) return refused("şifre dosyası sembolik bağ olamaz: " + path);
        return refused("şifre dosyası açılamadı: " + path + " (" + std::strerror(errno) + ")");
    }
    struct stat status {};
    // Asks the descriptor and not the path, so a file put under the same name after the open
    // cannot change the answer.
    if (::fstat(file.get(), &status) != 0) {
        return refused("şifre dosyası okunamadı: " + path + " (" + std::strerror(errno) + ")");
    }
    if (!S_ISREG(status.st_mode)) return refused("şifre dosyası düz bir dosya değil: " + path);
    if (status.st_uid != ::geteuid()) return refused("şifre dosyası size ait değil: " + path);
    // The mask keeps the setuid, setgid and sticky bits, and the comparison is exact, so 04600 is
    // refused just like 0640.
    const mode_t permissions = status.st_mode & 07777;
    if (permissions != 0600 && permissions != 0400) {
        return refused("şifre dosyasını başkaları da okuyabilir ya da değiştirebilir (izinleri " + octal(permissions) +
                       "; 0600 ya da 0400 olmalı): " + path);
    }

    SecretLine line = readSecretLine(file.get(), nullptr, Database::kMaxParameterBytes);
    switch (line.outcome) {
    case SecretLine::Outcome::Failed:
        // Uses the error kept in the result, since errno may have changed after the failed read.
        return refused("şifre dosyası okunamadı: " + path + " (" + std::strerror(line.error) + ")");
    case SecretLine::Outcome::TooLong:
        return refused("şifre dosyasının ilk satırı çok uzun; " + tooLongReason() + ": " + path);
    case SecretLine::Outcome::NoInput:
    case SecretLine::Outcome::Read:
        break;
    }
    // NoInput has no message of its own and relies on this test, together with a first line that
    // was read but is empty.
    if (line.text.empty()) return refused("şifre dosyasının ilk satırında şifre yok: " + path);
    return {std::move(line.text), {}};
}

PasswordInput passwordFromStandardInput() {
    SecretLine line = readSecretLine(STDIN_FILENO, "SYSDBA şifresi: ", Database::kMaxParameterBytes);
    if (line.outcome == SecretLine::Outcome::TooLong) {
        return refused("standart girdideki şifre çok uzun; " + tooLongReason());
    }
    // A failed read, an end without input and an empty line share this one reason.
    if (line.outcome != SecretLine::Outcome::Read || line.text.empty()) return refused("standart girdide şifre yok");
    return {std::move(line.text), {}};
}

} // namespace tesvira
