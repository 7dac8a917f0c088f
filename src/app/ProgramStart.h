#pragma once

#include "app/CredentialStore.h"
#include "app/ProgramFolder.h"
#include "app/Settings.h"
#include "dbaccess/Database.h"
#include "dbaccess/FbClient.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tesvira {

// The start that the window and the command line share, step by step: the
// program's folder (prepared when installed) and the settings in it, the
// client library (then the handlers that turn SIGTERM, SIGINT and SIGHUP into
// a stop request), the connection settings, the list (where it is, the order
// of its dates) and the password from the credential store. Each front end
// reports the problems in its own way and decides which steps to take.
class ProgramStart {
public:
    // The running program's folder, prepared, and its settings.
    static ProgramStart inProgramFolder();

    const ProgramFolder& folder() const noexcept { return folder_; }
    const Settings& settings() const noexcept { return settings_; }
    // What is wrong, each a Turkish text for the user: a folder that could
    // not be prepared first, then the settings' problems (Settings::problems).
    const std::vector<std::string>& problems() const noexcept { return problems_; }

    // Loads the client library the settings name (without one, the search of
    // platform/ClientLibrarySearch.h), then installs the stop request's
    // signal handlers (after the library, whose own handlers call them in
    // turn). Raises SystemError naming the library when it cannot be
    // loaded; the handlers are not installed then.
    std::unique_ptr<FbClient> loadClient() const;

    // Where and how to attach: the settings' database path, or the one given
    // for this start, with the given access.
    ConnectionSettings connection(AccessMode access, const std::optional<std::string>& databasePath = {}) const;

    // The folder the list is read from (the program's), as the file system
    // names it.
    std::string stockListFolder() const;
    // The folder the list must be in, for a user who cannot guess it (UTF-8):
    // the installed program's; empty when portable.
    std::string listFolderShown() const;
    // The program's own state file in its folder (app/GroupMemory.h).
    std::string stateFilePath() const;

private:
    ProgramStart(ProgramFolder folder, Settings settings, std::vector<std::string> problems);

    ProgramFolder folder_;
    Settings settings_;
    std::vector<std::string> problems_;
};

// The password kept in the program's credential store (credentialStore()),
// and what the report of a login that the server refuses says first about
// how it was obtained.
struct StoredPassword {
    PasswordRead read;
    std::string loginRefusalHint;
};
StoredPassword readStoredPassword();

} // namespace tesvira
