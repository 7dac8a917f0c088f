#include "cli/PasswordInput.h"

#include "ui/PasswordStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace tesvira {
namespace {

// More than any password the database takes (255 bytes); the rest of a
// longer first line is read and dropped.
constexpr std::size_t kMaxLine = 4096;

PasswordInput refused(std::string reason) { return {std::nullopt, std::move(reason)}; }

std::string octal(mode_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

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
        if (errno == ELOOP) return refused("parola dosyası sembolik bağ olamaz: " + path);
        return refused("parola dosyası açılamadı: " + path + " (" + std::strerror(errno) + ")");
    }
    struct stat status {};
    if (::fstat(file.get(), &status) != 0) {
        return refused("parola dosyası okunamadı: " + path + " (" + std::strerror(errno) + ")");
    }
    if (!S_ISREG(status.st_mode)) return refused("parola dosyası düz bir dosya değil: " + path);
    if (status.st_uid != ::geteuid()) return refused("parola dosyası size ait değil: " + path);
    const mode_t permissions = status.st_mode & 07777;
    if (permissions != 0600 && permissions != 0400) {
        return refused("parola dosyasını başkaları da okuyabilir ya da değiştirebilir (izinleri " + octal(permissions) +
                       "; 0600 ya da 0400 olmalı): " + path);
    }

    std::string line;
    bool ended = false;
    char buffer[512];
    while (!ended) {
        const ssize_t n = ::read(file.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return refused("parola dosyası okunamadı: " + path + " (" + std::strerror(errno) + ")");
        if (n == 0) break;
        const char* end = static_cast<const char*>(std::memchr(buffer, '\n', static_cast<std::size_t>(n)));
        const std::size_t take = end ? static_cast<std::size_t>(end - buffer) : static_cast<std::size_t>(n);
        if (line.size() < kMaxLine) line.append(buffer, std::min(take, kMaxLine - line.size()));
        ended = end != nullptr;
    }
    ::explicit_bzero(buffer, sizeof buffer);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) return refused("parola dosyasının ilk satırında parola yok: " + path);
    return {std::move(line), {}};
}

PasswordInput passwordFromStandardInput() {
    std::optional<std::string> line = readSecretLine(STDIN_FILENO, "SYSDBA parolası: ");
    if (!line || line->empty()) return refused("standart girdide parola yok");
    return {std::move(line), {}};
}

} // namespace tesvira
