/*
 * Reads, writes and deletes a password in the desktop's credential store through QtKeychain. The
 * library's jobs are asynchronous; runToEnd makes each look like a plain call by running a local
 * event loop until the job finishes or its time is up. The callers then turn the job's error into
 * an outcome or a reason for the user. Other events of the thread are handled during that wait, so
 * callers can be re-entered.
 */
#include "app/PasswordStore.h"

#include "dbaccess/SecretMemory.h"

#include <QEventLoop>
#include <QTimer>
#include <qt6keychain/keychain.h>

#include <string.h>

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
    QObject::connect(&job, &QKeychain::Job::finished, &loop, [&finished, &loop] {
        finished = true;
        loop.quit();
    });
    // The deadline ends the loop without setting finished, which is how a timeout is told from an
    // answer.
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    if (stillWaiting) QObject::connect(&notice, &QTimer::timeout, &loop, stillWaiting);
    job.start();
    deadline.start(timeout);
    if (stillWaiting) notice.start(PasswordStore::kWaitNotice);
    // A job may finish inside start(); its quit() would then come before exec() and be lost, and
    // the loop would wait for the deadline.
    if (!finished) loop.exec();
    return finished;
}

// Overwrite Qt's copies of a password; each must be the only user of its
// data, or the write would go to a fresh copy.
void wipe(QString& text) {
    // The size counts UTF-16 units, so it is multiplied to bytes.
    if (!text.isEmpty()) ::explicit_bzero(text.data(), static_cast<std::size_t>(text.size()) * sizeof(QChar));
    text.clear();
}

void wipe(QByteArray& bytes) {
    if (!bytes.isEmpty()) ::explicit_bzero(bytes.data(), static_cast<std::size_t>(bytes.size()));
    bytes.clear();
}

} // namespace

PasswordRead PasswordStore::read(const QString& user, std::chrono::milliseconds timeout) {
    // Comes first, before any password reaches this process's memory.
    keepSecretsOutOfDumps();
    QKeychain::ReadPasswordJob job(QString::fromLatin1(kService));
    // The job lives on the stack, so it must not delete itself when finished.
    job.setAutoDelete(false);
    job.setKey(user);
    PasswordRead result;
    if (!runToEnd(job, timeout)) {
        result.outcome = PasswordRead::Outcome::StoreUnreachable;
        // Whole seconds, rounded down: 2500 ms is shown as 2.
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

// Returns nothing on success, otherwise the reason as text for the user.
std::optional<QString> PasswordStore::write(const QString& user, const std::string& password,
                                            std::chrono::milliseconds timeout,
                                            const std::function<void()>& stillWaiting) {
    QKeychain::WritePasswordJob job(QString::fromLatin1(kService));
    job.setAutoDelete(false);
    job.setKey(user);
    QString text = QString::fromStdString(password);
    job.setTextData(text);
    wipe(text);
    if (!runToEnd(job, timeout, stillWaiting))
        return QStringLiteral("%1 sn İçinde Yanıt Vermedi").arg(timeout.count() / 1000);
    if (job.error() != QKeychain::NoError) return job.errorString();
    return std::nullopt;
}

PasswordRemoval PasswordStore::remove(const QString& user, std::chrono::milliseconds timeout,
                                      const std::function<void()>& stillWaiting) {
    PasswordRemoval removal;
    // Looks first, so that a missing entry or an unreachable store is answered without a delete.
    // The timeout applies to each step, so the whole call can take twice as long, and stillWaiting
    // is heard only during the delete.
    PasswordRead stored = read(user, timeout);
    // Only the outcome matters here, so the password is overwritten before any return.
    explicit_bzero(stored.password.data(), stored.password.size());
    switch (stored.outcome) {
    case PasswordRead::Outcome::NotFound:
        // Also the answer for a locked keyring or a declined unlock, since read() reports both as
        // NotFound.
        removal.outcome = PasswordRemoval::Outcome::NotStored;
        return removal;
    case PasswordRead::Outcome::StoreUnreachable:
        // The outcome keeps its initial value; only the reason is filled in.
        removal.reason = stored.reason;
        return removal;
    case PasswordRead::Outcome::Read:
        break;
    }
    QKeychain::DeletePasswordJob job(QString::fromLatin1(kService));
    job.setAutoDelete(false);
    job.setKey(user);
    if (!runToEnd(job, timeout, stillWaiting)) {
        removal.reason = QStringLiteral("%1 sn İçinde Yanıt Vermedi").arg(timeout.count() / 1000);
        return removal;
    }
    switch (job.error()) {
    case QKeychain::NoError:
        removal.outcome = PasswordRemoval::Outcome::Removed;
        break;
    // The entry can disappear between the read and the delete.
    case QKeychain::EntryNotFound:
        removal.outcome = PasswordRemoval::Outcome::NotStored;
        break;
    default:
        removal.reason = job.errorString();
        break;
    }
    return removal;
}

} // namespace tesvira
