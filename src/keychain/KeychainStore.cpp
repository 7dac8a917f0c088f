#include "keychain/KeychainStore.h"

#include "dbaccess/SecretMemory.h"
#include "platform/ProgramPaths.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QEventLoop>
#include <QMap>
#include <QTimer>
#include <qt6keychain/keychain.h>

#include <string.h>

#include <string>

namespace tesvira {
namespace {

// QtKeychain's jobs and Qt D-Bus need an application object; the window
// program has one, the command line gets this one, made once and kept to
// the end.
void ensureApplication() {
    if (QCoreApplication::instance()) return;
    // Named as the program's own would be: by the executable's file name.
    static std::string name = [] {
        const std::string path = platform::executablePath();
        const std::string file = path.substr(path.rfind('/') + 1);
        return file.empty() ? std::string("tesvira") : file;
    }();
    static int argc = 1;
    static char* argv[] = {name.data(), nullptr};
    static QCoreApplication* const application = new QCoreApplication(argc, argv);
    (void)application;
}

QString text(const std::string& utf8) { return QString::fromStdString(utf8); }

std::string noAnswerIn(std::chrono::milliseconds timeout) {
    return std::to_string(timeout.count() / 1000) + " sn İçinde Yanıt Vermedi";
}

// Starts the job and waits until it has finished or the time is up; true when
// it finished. stillWaiting, when given, is called once if the job has not
// finished after CredentialStore::kWaitNotice. The job must not delete itself.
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
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    if (stillWaiting) QObject::connect(&notice, &QTimer::timeout, &loop, stillWaiting);
    job.start();
    deadline.start(timeout);
    if (stillWaiting) notice.start(CredentialStore::kWaitNotice);
    if (!finished) loop.exec();
    return finished;
}

// Overwrite Qt's copies of a password; each must be the only user of its
// data, or the write would go to a fresh copy.
void wipe(QString& text) {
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
bool storedBehindLock(const std::string& user, std::chrono::milliseconds timeout) {
    qDBusRegisterMetaType<QMap<QString, QString>>();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    QDBusMessage search = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
        QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("SearchItems"));
    QMap<QString, QString> attributes;
    attributes.insert(QStringLiteral("server"), QString::fromLatin1(CredentialStore::kService));
    attributes.insert(QStringLiteral("user"), text(user));
    search << QVariant::fromValue(attributes);
    const QDBusMessage reply = bus.call(search, QDBus::Block, static_cast<int>(timeout.count()));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 2) return false;
    const QList<QDBusObjectPath> locked = qdbus_cast<QList<QDBusObjectPath>>(reply.arguments().at(1));
    return !locked.isEmpty();
}

} // namespace

PasswordRead KeychainStore::read(const std::string& user, std::chrono::milliseconds timeout) {
    keepSecretsOutOfDumps();
    ensureApplication();
    QKeychain::ReadPasswordJob job(QString::fromLatin1(kService));
    job.setAutoDelete(false);
    job.setKey(text(user));
    PasswordRead result;
    if (!runToEnd(job, timeout)) {
        result.outcome = PasswordRead::Outcome::StoreUnreachable;
        result.reason = noAnswerIn(timeout);
        return result;
    }
    switch (job.error()) {
    case QKeychain::NoError: {
        result.outcome = PasswordRead::Outcome::Read;
        QString password = job.textData();
        QByteArray utf8 = password.toUtf8();
        result.password.assign(utf8.constData(), static_cast<std::size_t>(utf8.size()));
        wipe(utf8);
        wipe(password);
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
        result.reason = job.errorString().toStdString();
        break;
    }
    return result;
}

std::optional<std::string> KeychainStore::write(const std::string& user, const std::string& password,
                                                std::chrono::milliseconds timeout,
                                                const std::function<void()>& stillWaiting) {
    ensureApplication();
    QKeychain::WritePasswordJob job(QString::fromLatin1(kService));
    job.setAutoDelete(false);
    job.setKey(text(user));
    QString secret = QString::fromStdString(password);
    job.setTextData(secret);
    wipe(secret);
    if (!runToEnd(job, timeout, stillWaiting)) return noAnswerIn(timeout);
    if (job.error() != QKeychain::NoError) return job.errorString().toStdString();
    return std::nullopt;
}

PasswordRemoval KeychainStore::remove(const std::string& user, std::chrono::milliseconds timeout,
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
    job.setKey(text(user));
    if (!runToEnd(job, timeout, stillWaiting)) {
        removal.reason = noAnswerIn(timeout);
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
        removal.reason = job.errorString().toStdString();
        break;
    }
    return removal;
}

} // namespace tesvira
