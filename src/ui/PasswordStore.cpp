/*
 * Moves the database password between standard input, the desktop's credential store and the
 * login. The store's jobs are asynchronous; runToEnd makes them blocking, with a time limit, by a
 * nested event loop. setPasswordCommand takes a line from readSecretLine, checks it and passes it
 * to PasswordStore::write; loginRefusalHint words the outcome of a read for a refused login. While
 * a terminal's echo is off, its saved settings and descriptor are shared with a signal handler
 * through globals, so only one EchoOff may exist at a time.
 */
#include "ui/PasswordStore.h"

#include "dbaccess/Database.h"
#include "dbaccess/Error.h"
#include "dbaccess/SecretMemory.h"

#include <QEventLoop>
#include <QTimer>
#include <qt6keychain/keychain.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <termios.h>
#include <unistd.h>

namespace tesvira {
namespace {

// Starts the job and waits until it has finished or the time is up; true when
// it finished. stillWaiting, when given, is called once if the job has not
// finished after PasswordStore::kWaitNotice. The job must not delete itself.
bool runToEnd(QKeychain::Job& job, std::chrono::milliseconds timeout, const std::function<void()>& stillWaiting = {}) {
    bool finished = false;
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    QTimer notice;
    notice.setSingleShot(true);
    // With the loop as context object the connection goes when the loop does, so a job that
    // finishes after the deadline cannot write to a local that is gone. Connected before start(),
    // as the job may finish at once.
    QObject::connect(&job, &QKeychain::Job::finished, &loop, [&finished, &loop] {
        finished = true;
        loop.quit();
    });
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    if (stillWaiting) QObject::connect(&notice, &QTimer::timeout, &loop, stillWaiting);
    job.start();
    deadline.start(timeout);
    if (stillWaiting) notice.start(PasswordStore::kWaitNotice);
    // A job that finished inside start() has already called quit(), which has no effect on a loop
    // not yet running; exec() would then wait out the whole timeout.
    if (!finished) loop.exec();
    return finished;
}

// The terminal's settings while echo is off, for the signal handler to put back.
struct termios savedTerminal;
// -1 while echo is on. A signal handler may share this integer type with the code it interrupts.
volatile std::sig_atomic_t echoOffFd = -1;
constexpr int kRestoringSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP};

extern "C" void restoreEchoAndRaise(int signal) {
    if (echoOffFd >= 0) ::tcsetattr(echoOffFd, TCSANOW, &savedTerminal);
    // The raised signal stays blocked until this handler returns and then meets the default
    // action, so the program is ended, or stopped for SIGTSTP, by the signal itself, and its
    // parent can see that.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// Echo off for the life of the object; on by whatever way the program leaves.
class EchoOff {
public:
    explicit EchoOff(int fd) {
        if (::tcgetattr(fd, &savedTerminal) != 0) return;
        struct sigaction handler {};
        handler.sa_handler = restoreEchoAndRaise;
        sigemptyset(&handler.sa_mask);
        for (std::size_t i = 0; i < std::size(kRestoringSignals); ++i) {
            ::sigaction(kRestoringSignals[i], &handler, &previous_[i]);
        }
        struct termios quiet = savedTerminal;
        quiet.c_lflag &= static_cast<tcflag_t>(~(ECHO | ECHOE | ECHOK | ECHONL));
        // Set after savedTerminal is filled and before echo goes off. Set after tcsetattr, it
        // would leave a gap in which a signal ends the program with echo still off.
        echoOffFd = fd;
        ::tcsetattr(fd, TCSAFLUSH, &quiet);
        fd_ = fd;
    }
    ~EchoOff() {
        if (fd_ < 0) return;
        ::tcsetattr(fd_, TCSAFLUSH, &savedTerminal);
        // Cleared only once echo is back, with the old handlers returning last, so a signal during
        // this clean-up still leaves the terminal echoing.
        echoOffFd = -1;
        for (std::size_t i = 0; i < std::size(kRestoringSignals); ++i) {
            ::sigaction(kRestoringSignals[i], &previous_[i], nullptr);
        }
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

private:
    int fd_ = -1;
    struct sigaction previous_[std::size(kRestoringSignals)] {};
};

// Overwrite Qt's copies of a password; each must be the only user of its
// data, or the write would go to a fresh copy.
void wipe(QString& text) {
    // A QChar is two bytes, so eight characters are 16 bytes to overwrite. A plain memset just
    // before the data is dropped could be optimised away; explicit_bzero is not.
    if (!text.isEmpty()) ::explicit_bzero(text.data(), static_cast<std::size_t>(text.size()) * sizeof(QChar));
    text.clear();
}

void wipe(QByteArray& bytes) {
    if (!bytes.isEmpty()) ::explicit_bzero(bytes.data(), static_cast<std::size_t>(bytes.size()));
    bytes.clear();
}

} // namespace

QString loginRefusalHint(const PasswordRead& read) {
    switch (read.outcome) {
    case PasswordRead::Outcome::Read:
        return QStringLiteral("Kimlik Deposundan Okunan SYSDBA Şifresini Sunucu Kabul Etmedi\n"
                              "Doğru Şifreyi tesvira --set-password İle Kaydediniz");
    case PasswordRead::Outcome::NotFound:
        return QStringLiteral("Kimlik Deposunda SYSDBA Şifresi Bulunamadı (Kaydedilmemiş Ya Da Anahtarlık Kilitli)\n"
                              "Şifreyi tesvira --set-password İle Kaydediniz Ya Da Anahtarlığın Kilidini Açınız");
    case PasswordRead::Outcome::StoreUnreachable:
        return QStringLiteral("Kimlik Deposuna Ulaşılamadı (%1)\n"
                              "Masaüstü Oturumunda gnome-keyring Gibi Bir Kimlik Deposu Çalışmalıdır; Kurulu Değilse "
                              "sudo apt install gnome-keyring İle Kurup Oturumu Yeniden Açınız")
            .arg(read.reason);
    }
    return {};
}

void rethrowWithLoginRefusalHint(const QString& hint) {
    try {
        // Throws the current exception again to learn its type; with none being handled this would
        // terminate the program. Anything but a DbError passes straight through to the caller.
        throw;
    } catch (const DbError& error) {
        if (!error.loginRefused() || hint.isEmpty()) throw;
        // What goes on is an Error in place of the caught DbError, its text the hint, a line break
        // and then the server's own text.
        throw Error((hint + QStringLiteral("\r\n")).toStdString() + error.utf8Text(), TextEncoding::Locale);
    }
}

PasswordRead PasswordStore::read(const QString& user, std::chrono::milliseconds timeout) {
    keepSecretsOutOfDumps();
    QKeychain::ReadPasswordJob job(QString::fromLatin1(kService));
    // The job lives on the stack, while a QtKeychain job by default deletes itself once finished,
    // which would destroy it twice.
    job.setAutoDelete(false);
    job.setKey(user);
    PasswordRead result;
    if (!runToEnd(job, timeout)) {
        result.outcome = PasswordRead::Outcome::StoreUnreachable;
        result.reason = QStringLiteral("%1 sn İçinde Yanıt Vermedi").arg(timeout.count() / 1000);
        return result;
    }
    switch (job.error()) {
    case QKeychain::NoError: {
        result.outcome = PasswordRead::Outcome::Read;
        QString text = job.textData();
        QByteArray utf8 = text.toUtf8();
        result.password.assign(utf8.constData(), static_cast<std::size_t>(utf8.size()));
        wipe(utf8);
        wipe(text);
        break;
    }
    // A store that answers but gives nothing: none stored, a locked keyring,
    // an unlock the user declined.
    case QKeychain::EntryNotFound:
    case QKeychain::AccessDenied:
    case QKeychain::AccessDeniedByUser:
        result.outcome = PasswordRead::Outcome::NotFound;
        break;
    default:
        result.outcome = PasswordRead::Outcome::StoreUnreachable;
        result.reason = job.errorString();
        break;
    }
    return result;
}

std::optional<QString> PasswordStore::write(const QString& user, const std::string& password,
                                            std::chrono::milliseconds timeout,
                                            const std::function<void()>& stillWaiting) {
    QKeychain::WritePasswordJob job(QString::fromLatin1(kService));
    job.setAutoDelete(false);
    job.setKey(user);
    QString text = QString::fromStdString(password);
    job.setTextData(text);
    wipe(text);
    // A job that ran out of time has no result yet, so its error() is not asked. A returned text
    // means failure, nullopt success.
    if (!runToEnd(job, timeout, stillWaiting)) return QStringLiteral("%1 sn İçinde Yanıt Vermedi").arg(timeout.count() / 1000);
    if (job.error() != QKeychain::NoError) return job.errorString();
    return std::nullopt;
}

SecretLine readSecretLine(int fd, const char* prompt, std::size_t maxBytes) {
    keepSecretsOutOfDumps();
    const bool terminal = ::isatty(fd) == 1;
    if (terminal && prompt) {
        std::fputs(prompt, stderr);
        std::fflush(stderr);
    }
    SecretLine result;
    std::string& line = result.text;
    // Never reallocated, so no copy of what was read is left in memory given
    // up: the line, a carriage return and one byte more at most.
    line.reserve(maxBytes + 2);
    bool gotAnything = false;
    {
        std::optional<EchoOff> echoOff;  // its end discards what a terminal still holds
        if (terminal) echoOff.emplace(fd);
        char c = 0;
        for (;;) {
            const ssize_t n = ::read(fd, &c, 1);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                result.outcome = SecretLine::Outcome::Failed;
                result.error = errno;
                break;
            }
            if (n == 0) break;
            gotAnything = true;
            if (c == '\n') break;
            // With maxBytes 8, a ninth byte x is too long at once. A carriage return as ninth byte
            // waits for one more: a line feed then leaves 8 bytes, while another byte makes 10 and
            // is too long.
            line += c;
            // Too long whatever follows: maxBytes + 1 bytes, unless the last
            // is a carriage return that a line feed would drop.
            if (line.size() > maxBytes + 1 || (line.size() == maxBytes + 1 && line.back() != '\r')) {
                result.outcome = SecretLine::Outcome::TooLong;
                break;
            }
        }
        ::explicit_bzero(&c, sizeof c);
    }
    if (terminal) std::fputs("\n", stderr);  // the Enter the terminal did not echo
    // NoInput at this point means that the loop ended at a line feed or the end of input; Failed
    // and TooLong were set on the way out. A lone line feed counts as input and gives an empty
    // line.
    if (result.outcome == SecretLine::Outcome::NoInput && gotAnything) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        result.outcome = line.size() <= maxBytes ? SecretLine::Outcome::Read : SecretLine::Outcome::TooLong;
    }
    if (result.outcome != SecretLine::Outcome::Read) wipe(line);
    return result;
}

int setPasswordCommand() {
    const QString user = QString::fromLatin1(ConnectionSettings::kUserName);
    SecretLine password = readSecretLine(STDIN_FILENO, "SYSDBA şifresi: ", Database::kMaxParameterBytes);
    const WipeOnExit wipePassword(password.text);
    if (password.outcome == SecretLine::Outcome::TooLong) {
        std::fprintf(stderr, "tesvira: şifre çok uzun; bağlantı en çok %zu bayt (UTF-8) taşır, şifre kaydedilmedi\n",
                     Database::kMaxParameterBytes);
        return 1;
    }
    // Enter alone reads as an empty line; it is refused here, before the store is touched, so it
    // cannot replace a password already stored.
    if (password.outcome != SecretLine::Outcome::Read || password.text.empty()) {
        std::fputs("tesvira: standart girdide şifre yok; hiçbir şey kaydedilmedi\n", stderr);
        return 1;
    }
    const auto sayWaiting = [] {
        std::fputs("tesvira: kimlik deposu bekleniyor (bir kilit açma penceresi açık olabilir)...\n", stderr);
        std::fflush(stderr);
    };
    if (const std::optional<QString> failure =
            PasswordStore::write(user, password.text, PasswordStore::kTimeout, sayWaiting)) {
        std::fprintf(stderr, "tesvira: şifre kimlik deposuna kaydedilemedi: %s\n",
                     failure->toLocal8Bit().constData());
        return 1;
    }
    std::printf("tesvira: %s şifresi kimlik deposuna kaydedildi (hizmet %s)\n",
                ConnectionSettings::kUserName, PasswordStore::kService);
    return 0;
}

} // namespace tesvira
