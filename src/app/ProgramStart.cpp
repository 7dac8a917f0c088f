/*
 * Gathers what a start needs in one object: inProgramFolder() settles the folder, the settings and
 * the list of problems, and the other members only derive values from these. Problems are
 * collected rather than raised, so an object comes back even when the folder or the settings file
 * is unusable.
 */
#include "app/ProgramStart.h"

#include "app/GroupMemory.h"
#include "app/LoginRefusal.h"
#include "import/StopRequest.h"

#include <QDir>
#include <QFile>

#include <utility>

namespace tesvira {

ProgramStart::ProgramStart(ProgramFolder folder, Settings settings, QStringList problems)
    : folder_(std::move(folder)), settings_(std::move(settings)), problems_(std::move(problems)) {}

ProgramStart ProgramStart::inProgramFolder() {
    ProgramFolder folder = ProgramFolder::ofThisProgram();
    // Must come before the load: on a first start it writes the template that the load then reads.
    // If it fails, the settings are still loaded, so both problems can be shown.
    const std::optional<QString> folderProblem = folder.prepare();
    Settings settings = Settings::load(folder.settingsPath());
    // A copy, so the folder's problem is added to this list and not to settings_.problems.
    QStringList problems = settings.problems;
    if (folderProblem) problems.prepend(*folderProblem);
    return ProgramStart(std::move(folder), std::move(settings), std::move(problems));
}

std::unique_ptr<FbClient> ProgramStart::loadClient() const {
    auto client = std::make_unique<FbClient>(settings_.clientLibrary);
    installStopSignalHandlers();
    return client;
}

ConnectionSettings ProgramStart::connection(AccessMode access, const std::optional<std::string>& databasePath) const {
    ConnectionSettings connection;
    connection.databasePath = databasePath.value_or(settings_.databasePath);
    connection.access = access;
    return connection;
}

std::string ProgramStart::stockListFolder() const { return QFile::encodeName(folder_.path()).toStdString(); }

std::string ProgramStart::listFolderShown() const {
    return folder_.installed() ? QDir::toNativeSeparators(folder_.path()).toStdString() : std::string();
}

QString ProgramStart::stateFilePath() const {
    return QDir(folder_.path()).filePath(QString::fromLatin1(GroupMemory::kFileName));
}

StoredPassword readStoredPassword() {
    StoredPassword stored;
    stored.read = PasswordStore::read(QString::fromLatin1(ConnectionSettings::kUserName));
    stored.loginRefusalHint = loginRefusalHint(stored.read);
    return stored;
}

} // namespace tesvira
