#include "cli/CommandLine.h"

#include "app/ErrorReport.h"
#include "app/LoginRefusal.h"
#include "app/ProgramStart.h"
#include "cli/CommandLineOptions.h"
#include "cli/ConsoleHost.h"
#include "cli/GroupArgument.h"
#include "cli/PasswordCommands.h"
#include "cli/PasswordInput.h"
#include "dbaccess/Session.h"
#include "import/FieldConversions.h"
#include "import/ImportRun.h"
#include "import/StockListFile.h"
#include "import/StopDeadline.h"
#include "import/StopRequest.h"
#include "platform/Console.h"
#include "platform/ProgramArguments.h"
#include "platform/StandardStreams.h"
#include "platform/Terminal.h"
#include "platform/UserLocale.h"

#include <cstdio>
#include <cstring>
#include <memory>

#ifndef TESVIRA_VERSION
#error "TESVIRA_VERSION must give the program's version"
#endif

namespace tesvira {
namespace {

using Options = CommandLineOptions;

// The user's locale, for the texts of the operating system (its error
// messages in Turkish on a Turkish desktop); the client calls run in a
// locale of their own (dbaccess/FbClient.h), and the program parses numbers
// itself.
void takeTheUsersLocale() { platform::useUserLocale(); }

void printError(const std::string& utf8Text) { platform::writeErr("tesvira: " + utf8Text + "\n"); }

std::string summaryLine(const RunSummary& summary, const std::string& journalPath) {
    return "added=" + std::to_string(summary.added) + " known=" + std::to_string(summary.known) +
           " blank=" + std::to_string(summary.blank) + " card_failed=" + std::to_string(summary.cardFailed) +
           " price_failed=" + std::to_string(summary.priceFailed) +
           " without_price=" + std::to_string(summary.withoutPrice) +
           " barcode_too_long=" + std::to_string(summary.barcodeTooLong) + " lines=" + std::to_string(summary.lines) +
           " journal=" + journalPath;
}

// Where the password comes from: a file, standard input, or, as for the
// window, the credential store; loginHint says which (and from the store how
// that went), for the report of a login the server refuses. Nothing when a file or
// standard input gave none; the reason is printed.
std::optional<std::string> databasePassword(const Options& options, std::string& loginHint) {
    if (!options.passwordFile && !options.passwordFromStandardInput) {
        StoredPassword stored = readStoredPassword();
        loginHint = stored.loginRefusalHint;
        return std::move(stored.read.password);
    }
    PasswordInput input = options.passwordFile ? passwordFromFile(*options.passwordFile) : passwordFromStandardInput();
    loginHint = options.passwordFile ? passwordFileRefusalHint(*options.passwordFile) : standardInputRefusalHint();
    // Ctrl+C at the prompt (Windows: the read ends, the stop is requested)
    // ends the program as the stop's signal does, with nothing to report.
    if (!input.password && !stopRequested()) printError(input.refusal);
    return std::move(input.password);
}

int listGroups(Session& session) {
    platform::writeOut(groupListing(session.groups()));
    return exitStatus::kCompleted;
}

int import(const Options& options, const ProgramStart& start, Session& session, ConsoleHost& console,
           StopDeadline& stopDeadline) {
    const GroupMatch match = findGroup(session.groups(), *options.group);
    if (!std::holds_alternative<std::int32_t>(match)) {
        printError(std::holds_alternative<GroupAmbiguous>(match)
                       ? "bu adı taşıyan birden çok ürün grubu var, anahtarıyla seçin: " + *options.group
                       : "ürün grubu bulunamadı: " + *options.group);
        platform::writeErr("Ürün grupları (anahtar, ad):\n" + groupListing(session.groups()));
        return exitStatus::kRefused;
    }

    ImportRun importRun(session, console, console, RegionalSettings::forList(start.settings().listDateOrder),
                        currentYear());
    if (options.listPath) {
        importRun.setListPath(*options.listPath);
    } else {
        importRun.setListFolder(start.stockListFolder());
        importRun.setListFolderShown(start.listFolderShown());
    }
    importRun.setDryRun(options.dryRun);

    ImportRun::Outcome outcome = ImportRun::Outcome::Refused;
    // Should the program end at the stop deadline: the journal's last row
    // and the summary of what was committed.
    const StopDeadline::ActionScope deadlineSummary(stopDeadline, [&importRun] {
        if (const std::optional<ImportRun::DeadlineEnd> end = importRun.endAtDeadline()) {
            platform::writeOut(summaryLine(end->summary, end->journalPath) + "\n");
        }
    });
    const bool ended = runReported(console, [&] { outcome = importRun.run(std::get<std::int32_t>(match)); });
    console.endProgress();
    // The window shows these before its final message; a run that stopped,
    // ended on an error or only looked has none, so they come last here.
    if (const std::optional<std::string> notice = importRun.tooLongNotice();
        notice && (!ended || outcome == ImportRun::Outcome::Stopped || options.dryRun)) {
        console.show(*notice, "Dikkat");
    }
    if (const std::optional<std::string> problem = importRun.journalProblem();
        problem && (!ended || outcome == ImportRun::Outcome::Stopped)) {
        console.show(*problem, "Dikkat");
    }
    // A stop says what it left, as the window's box does.
    if (ended && outcome == ImportRun::Outcome::Stopped)
        console.show(ImportRun::stoppedMessage(importRun.count()), "Bilgi");
    // The summary looks like a real run's: say that this one wrote nothing.
    if (options.dryRun) {
        platform::writeErr(
            "tesvira: --dry-run: veritabanına hiçbir şey yazılmadı; özet, gerçek bir çalışmanın ne yapacağını "
            "sayar\n");
    }
    platform::writeOut(summaryLine(importRun.summary(), importRun.journalPath()) + "\n");
    std::fflush(stdout);

    if (!ended || outcome == ImportRun::Outcome::Refused) return exitStatus::kRefused;
    if (outcome == ImportRun::Outcome::Stopped) {
        const std::optional<StopSignal> signal = stopSignal();
        return signal ? signal->exitStatus : exitStatus::kRefused;
    }
    const RunSummary& summary = importRun.summary();
    return summary.cardFailed > 0 || summary.priceFailed > 0 || summary.barcodeTooLong > 0
               ? exitStatus::kSomeLinesFailed
               : exitStatus::kCompleted;
}

int run(const Options& options) {
    takeTheUsersLocale();
    ConsoleHost console(stderr, platform::isTerminal(platform::kStandardError));
    const ProgramStart start = ProgramStart::inProgramFolder();
    // With --database the settings' path is not used: a missing file, or one
    // without a usable path (the template of a new program folder), is
    // nothing to warn of.
    for (const std::string& problem : start.problems()) {
        if (options.databasePath && problem == start.settings().pathProblem) continue;
        console.report(problem, "Dikkat");
    }
    if (!options.databasePath && !start.settings().databasePathUsable) return exitStatus::kRefused;
    std::unique_ptr<FbClient> client;
    if (!runReported(console, [&] { client = start.loadClient(); })) return exitStatus::kRefused;
    // A stop request that comes while a client call waits for a server that
    // does not answer ends the program at the deadline; it outlives the
    // session, whose end commits and detaches.
    StopDeadline stopDeadline;
    stopDeadline.armOnStopRequest();

    // Listing the groups and a dry run change nothing, not even the header.
    const bool looksOnly = options.mode == Options::Mode::ListGroups || options.dryRun;
    ConnectionSettings connection =
        start.connection(looksOnly ? AccessMode::ReadOnly : AccessMode::ReadWrite, options.databasePath);
    std::string loginHint;
    std::optional<std::string> password = databasePassword(options, loginHint);
    if (!password) {
        const std::optional<StopSignal> signal = stopSignal();
        return signal ? signal->exitStatus : exitStatus::kRefused;
    }
    connection.password = std::move(*password);

    // A refused login says first how the password was obtained.
    setLoginRefusalHint(loginHint);
    Session session(*client, std::move(connection));
    const bool opened = runReported(console, [&] { session.open(); });
    if (!opened) return exitStatus::kRefused;
    if (options.mode == Options::Mode::ListGroups) return listGroups(session);
    return import(options, start, session, console, stopDeadline);
}

} // namespace

int runCommandLine(int argc, char** argv) { return runCommandLine(platform::programArguments(argc, argv)); }

int runCommandLine(const std::vector<std::string>& arguments) {
    const std::variant<Options, std::string> parsed = parseCommandLine(arguments);
    if (const std::string* error = std::get_if<std::string>(&parsed)) {
        printError(*error);
        platform::writeErr("Kullanımı görmek için: tesvira --help\n");
        return exitStatus::kUsageError;
    }
    const Options& options = std::get<Options>(parsed);
    switch (options.mode) {
    case Options::Mode::Help:
        platform::writeOut(usageText());
        return exitStatus::kCompleted;
    case Options::Mode::Version:
        platform::writeOut(std::string("tesvira ") + TESVIRA_VERSION + "\n");
        return exitStatus::kCompleted;
    case Options::Mode::SetPassword:
        takeTheUsersLocale();
        return setPasswordCommand();
    case Options::Mode::ForgetPassword:
        takeTheUsersLocale();
        return forgetPasswordCommand();
    case Options::Mode::Import:
    case Options::Mode::ListGroups:
        break;
    }
    return run(options);
}

} // namespace tesvira
