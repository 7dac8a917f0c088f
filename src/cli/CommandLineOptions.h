#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tesvira {

// The program without a window, for a terminal or a script (a server reached
// over SSH has no display):
//
//   tesvira --import --group GROUP [--list FILE] [--database PATH]
//           [--password-file FILE | --password-stdin] [--dry-run]
//   tesvira --list-groups [--database PATH] [--password-file FILE | --password-stdin]
//   tesvira --set-password
//   tesvira --forget-password
//   tesvira --help
//   tesvira --version
//
// A value goes after its option or after "=" (--group=12). The import is the
// window's run (ImportRun) with the group named instead of chosen; settings,
// password and client library come as the window takes them, --database
// overriding the settings' path for this run only, --list the list in the
// program's folder (ProgramFolder, which an import or a group listing
// prepares; --help and --version touch no folder). What the window would
// show in a box goes to standard error as one line; the last line on
// standard output is the run's summary:
//   added=N known=K blank=B card_failed=C price_failed=P without_price=W barcode_too_long=T lines=L journal=PATH
//
// Exit status: kCompleted, kSomeLinesFailed (a card or a price failed, or a
// line's barcode ran past its columns),
// kRefused (refused, or stopped by an error), kUsageError, and 128 + the
// signal's number when SIGINT, SIGTERM or SIGHUP stopped the run (after its
// line, its commit and its summary).
struct CommandLineOptions {
    enum class Mode { Import, ListGroups, SetPassword, ForgetPassword, Help, Version };

    Mode mode = Mode::Import;
    std::optional<std::string> group;
    std::optional<std::string> listPath;
    std::optional<std::string> databasePath;
    std::optional<std::string> passwordFile;
    bool passwordFromStandardInput = false;
    bool dryRun = false;
};

namespace exitStatus {
constexpr int kCompleted = 0;
constexpr int kRefused = 1;
constexpr int kUsageError = 2;
constexpr int kSomeLinesFailed = 3;
} // namespace exitStatus

// The options, or the reason they cannot be used (Turkish, UTF-8). Parsing
// reads nothing but the arguments. "--set-password" or "--forget-password" as
// the first argument asks for that mode alone, whatever follows; anywhere
// else it is refused.
std::variant<CommandLineOptions, std::string> parseCommandLine(const std::vector<std::string>& arguments);

// What --help prints.
const std::string& usageText();
// The help as Linux has it; on Windows usageText() differs in what the
// password's file must be and in the stop events' exit statuses.
std::string usageTextOfLinux();

// Whether the arguments ask for the command line instead of the window: the
// first one is an option that starts with "--".
bool commandLineRequested(int argc, char** argv);

} // namespace tesvira
