#include "app/PasswordStore.h"

#include "dbaccess/SecretMemory.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QEventLoop>
#include <QMap>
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

// Whether the Secret Service holds the password of this user under the
// service only in a locked collection, as QtKeychain's schema files it
// (attributes "server" and "user"). The search reads the unencrypted
// attributes, so it needs no unlock. False where there is no Secret Service
// to ask or it does not answer in time.
bool storedBehindLock(const QString& user, std::chrono::milliseconds timeout) {
    qDBusRegisterMetaType<QMap<QString, QString>>();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    QDBusMessage search = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
        QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("SearchItems"));
    QMap<QString, QString> attributes;
    attributes.insert(QStringLiteral("server"), QString::fromLatin1(PasswordStore::kService));
    attributes.insert(QStringLiteral("user"), user);
    search << QVariant::fromValue(attributes);
    const QDBusMessage reply = bus.call(search, QDBus::Block, static_cast<int>(timeout.count()));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 2) return false;
    const QList<QDBusObjectPath> locked = qdbus_cast<QList<QDBusObjectPath>>(reply.arguments().at(1));
    return !locked.isEmpty();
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
    PasswordRead stored = read(user, timeout);
    explicit_bzero(stored.password.data(), stored.password.size());
    switch (stored.outcome) {
    case PasswordRead::Outcome::NotFound:
        // A locked store gives none either: "none stored" would leave the
        // password behind.
        removal.outcome =
            storedBehindLock(user, timeout) ? PasswordRemoval::Outcome::Locked : PasswordRemoval::Outcome::NotStored;
        return removal;
    case PasswordRead::Outcome::StoreUnreachable:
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
