/*
 * Gathers what a front end needs before it can attach to the database. inProgramFolder() comes
 * first, since the object it builds holds the folder and settings that the other methods read.
 * Those are const and leave that state alone, while readStoredPassword() stands apart and needs no
 * ProgramStart.
 */
#include "app/ProgramStart.h"

#include "app/GroupMemory.h"
#include "app/LoginRefusal.h"
#include "import/StopRequest.h"
#include "platform/ClientLibrarySearch.h"

#include <filesystem>
#include <utility>

namespace tesvira {

ProgramStart::ProgramStart(ProgramFolder folder, Settings settings, std::vector<std::string> problems)
    : folder_(std::move(folder)), settings_(std::move(settings)), problems_(std::move(problems)) {}

ProgramStart ProgramStart::inProgramFolder() {
    ProgramFolder folder = ProgramFolder::ofThisProgram();
    // Has to come before the load, so that a first start reads the template just written. A
    // failure does not stop the start: the settings are still tried, and both sets of problems are
    // reported.
    const std::optional<std::string> folderProblem = folder.prepare();
    Settings settings = Settings::load(folder.settingsPath());
    // A copy, so settings().problems keeps the settings' own list without the folder's problem.
    std::vector<std::string> problems = settings.problems;
    if (folderProblem) problems.insert(problems.begin(), *folderProblem);
    return ProgramStart(std::move(folder), std::move(settings), std::move(problems));
}

std::unique_ptr<FbClient> ProgramStart::loadClient() const {
    // Without a client_library setting: the system's search of the client.
    auto client = settings_.clientLibrary == FbClient::kDefaultLibrary
                      ? std::make_unique<FbClient>(platform::defaultClientLibraries())
                      : std::make_unique<FbClient>(settings_.clientLibrary);
    installStopSignalHandlers();
    return client;
}

ConnectionSettings ProgramStart::connection(AccessMode access, const std::optional<std::string>& databasePath) const {
    ConnectionSettings connection;
    // Only an absent value falls back to the settings; an empty string counts as given and is
    // used.
    connection.databasePath = databasePath.value_or(settings_.databasePath);
    connection.access = access;
    return connection;
}

std::string ProgramStart::stockListFolder() const { return folder_.path(); }

std::string ProgramStart::listFolderShown() const { return folder_.installed() ? folder_.path() : std::string(); }

std::string ProgramStart::stateFilePath() const {
    return (std::filesystem::path(folder_.path()) / GroupMemory::kFileName).string();
}

StoredPassword readStoredPassword() {
    StoredPassword stored;
    stored.read = credentialStore().read(ConnectionSettings::kUserName);
    stored.loginRefusalHint = loginRefusalHint(stored.read);
    return stored;
}

} // namespace tesvira
