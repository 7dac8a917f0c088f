// The command line's options in the process itself: what the arguments ask
// for, and the refusal of those that cannot be used, which ends the program
// with status 2 and two lines on standard error before it looks at anything
// else (no settings, no database). CommandLineTest runs one refusal through
// the program itself.
#include "cli/CommandLine.h"
#include "cli/CommandLineOptions.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace tesvira {
namespace {

using Mode = CommandLineOptions::Mode;

// What runCommandLine returned and wrote on its standard output and error,
// which go to files meanwhile.
struct CapturedRun {
    // It stays -1 when the output files could not be set up and the command line was not run, so
    // no expected status can match by accident.
    int status = -1;
    std::string out;
    std::string err;
};

// The files that take the output: the bytes as written (on Windows binary,
// not the C runtime's text mode), and not handed to a child process.
#ifdef _WIN32
constexpr int kOutputFileFlags = O_WRONLY | O_CREAT | O_TRUNC | O_BINARY | O_NOINHERIT;
#else
constexpr int kOutputFileFlags = O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC;
#endif

// A file that cannot be opened gives an empty string, not an error.
std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

CapturedRun runCaptured(const std::vector<std::string>& arguments) {
    std::vector<std::string> texts{"tesvira"};
    texts.insert(texts.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& text : texts) argv.push_back(text.data());
    argv.push_back(nullptr);

    test::TempDir dir;
    const std::string outPath = dir.file("out");
    const std::string errPath = dir.file("err");
    std::fflush(stdout);
    std::fflush(stderr);
    const int savedOut = ::dup(STDOUT_FILENO);
    const int savedErr = ::dup(STDERR_FILENO);
    const int out = ::open(outPath.c_str(), kOutputFileFlags, 0600);
    const int err = ::open(errPath.c_str(), kOutputFileFlags, 0600);
    CapturedRun result;
    if (savedOut < 0 || savedErr < 0 || out < 0 || err < 0) {
        result.err = "<no files for the output>";
        return result;
    }
    ::dup2(out, STDOUT_FILENO);
    ::dup2(err, STDERR_FILENO);
#ifdef _WIN32
    // There the program's arguments come from the process's UTF-16 command
    // line, not from argv: given as they are.
    result.status = runCommandLine(arguments);
#else
    result.status = runCommandLine(static_cast<int>(texts.size()), argv.data());
#endif
    std::fflush(stdout);
    std::fflush(stderr);
    ::dup2(savedOut, STDOUT_FILENO);
    ::dup2(savedErr, STDERR_FILENO);
    for (const int fd : {savedOut, savedErr, out, err}) ::close(fd);
    result.out = fileText(outPath);
    result.err = fileText(errPath);
    return result;
}

// Every refusal: the reason that parsing gives, and the program's answer:
// status 2, nothing on standard output, the reason and the pointer to
// --help on standard error.
TEST(CommandLineOptions, UsageErrorsExitWithStatusTwoAndSayWhy) {
    // Some cases differ by a hair. "--group" at the end has a missing value, "--group=" an empty
    // one. An option name after "--list" is not taken as its value, so "--list --group 1"
    // complains about "--list". "--set-password" and "--forget-password" are refused here because
    // they come second; in first place they are accepted, as the next test shows.
    struct {
        const char* name;
        std::vector<std::string> arguments;
        const char* reason;
    } const cases[] = {
        {"UnknownOption", {"--import", "--group", "1", "--quiet"}, "bilinmeyen seçenek: --quiet"},
        {"ShortOption", {"--import", "-g", "1"}, "bilinmeyen seçenek: -g"},
        {"StrayArgument", {"--import", "--group", "1", "KAMUSTOK.TXT"}, "beklenmeyen bağımsız değişken: KAMUSTOK.TXT"},
        {"MissingValue", {"--import", "--group"}, "--group seçeneğinin değeri eksik"},
        {"OptionInsteadOfAValue", {"--import", "--list", "--group", "1"}, "--list seçeneğinin değeri eksik"},
        {"EmptyValue", {"--import", "--group="}, "--group seçeneğinin değeri boş"},
        {"ValueGivenTwice", {"--import", "--group", "1", "--group=2"}, "--group seçeneği birden çok kez verildi"},
        {"ValueForAFlag", {"--import=yes", "--group", "1"}, "--import seçeneği değer almaz"},
        {"NoGroup", {"--import", "--dry-run"}, "--import için --group gerekli (ürün grubunun anahtarı ya da adı)"},
        {"NothingToDo", {"--database", "x.fdb"}, "ne yapılacağı belirtilmedi: --import ya da --list-groups"},
        {"TwoThingsToDo",
         {"--import", "--group", "1", "--list-groups"},
         "--import ile --list-groups birlikte kullanılamaz"},
        {"TwoPasswordSources",
         {"--list-groups", "--password-file", "pw", "--password-stdin"},
         "--password-file ile --password-stdin birlikte kullanılamaz"},
        {"DryRunWithoutImport", {"--list-groups", "--dry-run"}, "--dry-run seçeneği yalnızca --import ile kullanılır"},
        {"SetPasswordAmongOthers", {"--list-groups", "--set-password"}, "--set-password tek başına kullanılır"},
        {"ForgetPasswordAmongOthers", {"--import", "--forget-password"}, "--forget-password tek başına kullanılır"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Parsing returns either the options or, as a string, the reason for refusing them.
        const auto parsed = parseCommandLine(c.arguments);
        const std::string* reason = std::get_if<std::string>(&parsed);
        // Arguments that parse would start a run: not here.
        ASSERT_NE(reason, nullptr) << "accepted";
        EXPECT_EQ(*reason, c.reason);

        // The same arguments go through the real entry point, to show that the reason reaches the
        // user unchanged.
        const CapturedRun result = runCaptured(c.arguments);
        EXPECT_EQ(result.status, 2) << result.err;
        EXPECT_EQ(result.out, "");
        // The comparison is exact, so an extra warning line would fail the test as well.
        EXPECT_EQ(result.err, "tesvira: " + std::string(c.reason) + "\nKullanımı görmek için: tesvira --help\n");
    }
}

// Arguments that can be used: the mode and the values they give, a value
// after its option or after "=".
TEST(CommandLineOptions, AcceptedArgumentsGiveTheModeAndTheValues) {
    // An empty optional means the option was not given, which differs from an empty value; parsing
    // refuses the latter.
    struct Expected {
        Mode mode;
        std::optional<std::string> group;
        std::optional<std::string> listPath;
        std::optional<std::string> databasePath;
        std::optional<std::string> passwordFile;
        bool passwordFromStandardInput;
        bool dryRun;
    };
    // The order of options is free, as "--password-stdin" before "--import" shows. After a leading
    // "--set-password" or "--forget-password" the rest is not examined, so even the unknown
    // "--quiet" passes. "--help" wins from a later place too: "--import" without a group would be
    // refused, but not when help is asked for.
    struct {
        const char* name;
        std::vector<std::string> arguments;
        Expected expected;
    } const cases[] = {
        {"ImportWithAKey", {"--import", "--group", "12"}, {Mode::Import, "12", {}, {}, {}, false, false}},
        {"ValuesAfterEquals",
         {"--import", "--group=KAMU İLAÇ", "--list=/tmp/L.TXT", "--database=h/3050:/e.fdb", "--dry-run"},
         {Mode::Import, "KAMU İLAÇ", "/tmp/L.TXT", "h/3050:/e.fdb", {}, false, true}},
        {"ListGroupsWithAPasswordFile",
         {"--list-groups", "--password-file", "pw"},
         {Mode::ListGroups, {}, {}, {}, "pw", false, false}},
        {"PasswordFromStandardInput",
         {"--password-stdin", "--import", "--group", "1"},
         {Mode::Import, "1", {}, {}, {}, true, false}},
        {"SetPasswordFirstWhateverFollows",
         {"--set-password", "--quiet"},
         {Mode::SetPassword, {}, {}, {}, {}, false, false}},
        {"ForgetPasswordFirstWhateverFollows",
         {"--forget-password", "--import"},
         {Mode::ForgetPassword, {}, {}, {}, {}, false, false}},
        {"HelpBeforeTheRest", {"--import", "--help"}, {Mode::Help, {}, {}, {}, {}, false, false}},
        {"Version", {"--version"}, {Mode::Version, {}, {}, {}, {}, false, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto parsed = parseCommandLine(c.arguments);
        const CommandLineOptions* options = std::get_if<CommandLineOptions>(&parsed);
        // The reason is fetched only when the assertion fails. With options in the variant,
        // std::get for the string would throw.
        ASSERT_NE(options, nullptr) << std::get<std::string>(parsed);
        EXPECT_EQ(options->mode, c.expected.mode);
        EXPECT_EQ(options->group, c.expected.group);
        EXPECT_EQ(options->listPath, c.expected.listPath);
        EXPECT_EQ(options->databasePath, c.expected.databasePath);
        EXPECT_EQ(options->passwordFile, c.expected.passwordFile);
        EXPECT_EQ(options->passwordFromStandardInput, c.expected.passwordFromStandardInput);
        EXPECT_EQ(options->dryRun, c.expected.dryRun);
    }
}

// The window unless the first argument is a "--" option.
TEST(CommandLineOptions, CommandLineIsRequestedByAFirstDoubleDashOption) {
    // Only the first argument decides. "KAMUSTOK.TXT --import" therefore asks for the window, and
    // so does "-g", although the parser refuses "-g" after "--import". A bare "--" already counts
    // as a request for the command line.
    struct {
        std::vector<std::string> arguments;
        bool requested;
    } const cases[] = {
        {{}, false}, {{"--import"}, true}, {{"--"}, true}, {{"-g"}, false}, {{"KAMUSTOK.TXT", "--import"}, false},
    };
    for (const auto& c : cases) {
        std::vector<std::string> texts{"tesvira"};
        texts.insert(texts.end(), c.arguments.begin(), c.arguments.end());
        std::vector<char*> argv;
        for (std::string& text : texts) argv.push_back(text.data());
        argv.push_back(nullptr);
        // With no arguments the count is 1 and argv[1] is the closing null pointer, so the
        // function has to check the count before it reads the text.
        EXPECT_EQ(commandLineRequested(static_cast<int>(texts.size()), argv.data()), c.requested)
            << ::testing::PrintToString(c.arguments);
    }
}

} // namespace
} // namespace tesvira
