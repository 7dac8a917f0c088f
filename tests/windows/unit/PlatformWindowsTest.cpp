// The Windows floor under Wine: the list's share rule between two processes,
// binary reads and the file's identity, the journal's exclusive creation,
// UTF-8 names at UTF-16 calls, the console's stop events and the deadline
// of each, the library search
// without the current folder, and the regional date format.
#include "cli/TerminalInput.h"
#include "import/RegionalSettings.h"
#include "import/StopDeadline.h"
#include "platform/File.h"
#include "platform/Folder.h"
#include "platform/RegionalDateFormat.h"
#include "platform/SharedLibrary.h"
#include "platform/StopSignals.h"
#include "platform/SystemErrorText.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <io.h>
#include <string>
#include <thread>
#include <vector>
#include <windows.h>

namespace tesvira::platform {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// The folder of this test program, where list_holder.exe lies.
fs::path programFolder() {
    wchar_t path[MAX_PATH];
    const DWORD length = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    return fs::path(std::wstring(path, length)).parent_path();
}

std::string utf8(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

void writeFile(const fs::path& path, const std::string& bytes) {
    const HANDLE file =
        ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << ::GetLastError();
    DWORD written = 0;
    EXPECT_TRUE(::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
    ::CloseHandle(file);
}

// Runs list_holder.exe with the arguments; its process handle (the caller closes it).
HANDLE startHolder(const std::wstring& arguments) {
    std::wstring commandLine = L"\"" + (programFolder() / L"list_holder.exe").wstring() + L"\" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                          &process))
        return nullptr;
    ::CloseHandle(process.hThread);
    return process.hProcess;
}

DWORD exitStatusOf(HANDLE process) {
    EXPECT_EQ(::WaitForSingleObject(process, 30000), WAIT_OBJECT_0);
    DWORD status = 0;
    ::GetExitCodeProcess(process, &status);
    ::CloseHandle(process);
    return status;
}

// Another program holding the file open for writing, until the end of the object.
class WritingHolder {
public:
    explicit WritingHolder(const fs::path& path) {
        const std::wstring id = std::to_wstring(::GetCurrentProcessId()) + L"-" + std::to_wstring(++count_);
        const std::wstring readyName = L"tesvira-holder-ready-" + id;
        const std::wstring quitName = L"tesvira-holder-quit-" + id;
        ready_ = ::CreateEventW(nullptr, TRUE, FALSE, readyName.c_str());
        quit_ = ::CreateEventW(nullptr, TRUE, FALSE, quitName.c_str());
        process_ = startHolder(L"hold \"" + path.wstring() + L"\" " + readyName + L" " + quitName);
        if (process_ == nullptr) return;
        const HANDLE either[] = {ready_, process_};
        holding_ = ::WaitForMultipleObjects(2, either, FALSE, 30000) == WAIT_OBJECT_0;
    }
    ~WritingHolder() {
        ::SetEvent(quit_);
        if (process_ != nullptr) exitStatusOf(process_);
        ::CloseHandle(ready_);
        ::CloseHandle(quit_);
    }
    bool holding() const { return holding_; }

private:
    static inline int count_ = 0;
    HANDLE ready_ = nullptr;
    HANDLE quit_ = nullptr;
    HANDLE process_ = nullptr;
    bool holding_ = false;
};

TEST(FileWindowsTest, ListHeldForWritingByAnotherProgramIsRefused) {
    TempDir dir;
    const fs::path list = dir.path() / "KAMUSTOK.TXT";
    writeFile(list, "8690000000001 ...\r\n");
    File file;
    int error = 0;
    FileIdentity identity;
    {
        WritingHolder holder(list);
        ASSERT_TRUE(holder.holding());
        EXPECT_EQ(file.openForSharedReading(utf8(list), error, identity), File::OpenFailure::HeldForWriting);
        EXPECT_EQ(error, ERROR_SHARING_VIOLATION);
        EXPECT_FALSE(file.isOpen());
        EXPECT_FALSE(systemErrorText(error).empty());
    }
    // Once the other program has closed it, the list opens.
    EXPECT_EQ(file.openForSharedReading(utf8(list), error, identity), File::OpenFailure::None) << error;
    EXPECT_TRUE(file.isOpen());
}

TEST(FileWindowsTest, WhileTheListIsReadNobodyCanWriteIt) {
    TempDir dir;
    const fs::path list = dir.path() / "KAMUSTOK.TXT";
    writeFile(list, "x\r\n");
    File file;
    int error = 0;
    FileIdentity identity;
    ASSERT_EQ(file.openForSharedReading(utf8(list), error, identity), File::OpenFailure::None) << error;
    EXPECT_EQ(exitStatusOf(startHolder(L"write \"" + list.wstring() + L"\"")), DWORD{ERROR_SHARING_VIOLATION});
    ASSERT_EQ(file.close(), 0);
    EXPECT_EQ(exitStatusOf(startHolder(L"write \"" + list.wstring() + L"\"")), DWORD{0});
}

TEST(FileWindowsTest, OpenFailuresAreToldApart) {
    TempDir dir;
    File file;
    int error = 0;
    FileIdentity identity;
    EXPECT_EQ(file.openForSharedReading(utf8(dir.path()), error, identity), File::OpenFailure::NotRegularFile);
    EXPECT_EQ(file.openForSharedReading(utf8(dir.path() / "YOK.TXT"), error, identity), File::OpenFailure::Other);
    EXPECT_EQ(error, ERROR_FILE_NOT_FOUND);
    // ASCII, without the line end and the full stop Windows puts after it.
    const std::string english = systemErrorTextInEnglish(error);
    EXPECT_FALSE(english.empty());
    EXPECT_TRUE(std::all_of(english.begin(), english.end(), [](char c) { return c >= 0x20 && c < 0x7F; })) << english;
    EXPECT_NE(english.back(), '.');
    EXPECT_FALSE(isRegularFile(utf8(dir.path())));
    EXPECT_FALSE(isRegularFile(utf8(dir.path() / "YOK.TXT")));
}

// Bytes as they are (no CR LF to LF, no end at Ctrl+Z), a read at an offset
// leaves the position alone, and the identity follows the file's changes.
TEST(FileWindowsTest, BinaryReadsAndIdentity) {
    TempDir dir;
    const fs::path path = dir.path() / "KAMUSTOK.TXT";
    const std::string bytes = std::string(
        "A\r\nB\x1A"
        "C\xDE\xFE\r\n",
        10);
    writeFile(path, bytes);
    File file;
    int error = 0;
    FileIdentity opened;
    ASSERT_EQ(file.openForSharedReading(utf8(path), error, opened), File::OpenFailure::None) << error;
    EXPECT_EQ(opened.size, bytes.size());
    char start[3] = {};
    const IoResult sampled = file.readAt(0, start, sizeof start);
    EXPECT_EQ(sampled.error, 0);
    EXPECT_EQ(std::string(start, sampled.bytes), "A\r\n");
    std::string read(64, '\0');
    const IoResult got = file.read(read.data(), read.size());
    EXPECT_EQ(got.error, 0);
    EXPECT_EQ(read.substr(0, got.bytes), bytes);
    EXPECT_EQ(file.read(read.data(), read.size()).bytes, 0u);
    EXPECT_EQ(file.readAt(100, start, sizeof start).bytes, 0u);

    const std::optional<FileIdentity> named = identityOf(utf8(path));
    ASSERT_TRUE(named.has_value());
    EXPECT_TRUE(named->sameFile(opened));
    EXPECT_TRUE(named->sameContent(opened));
    ASSERT_EQ(file.close(), 0);

    // Another file of the same name, of another length: the run sees both.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    fs::remove(path);
    writeFile(dir.path() / "other", "x");
    writeFile(path, bytes + "more");
    const std::optional<FileIdentity> replaced = identityOf(utf8(path));
    ASSERT_TRUE(replaced.has_value());
    EXPECT_FALSE(replaced->sameContent(opened));
    EXPECT_FALSE(identityOf(utf8(dir.path() / "YOK.TXT")).has_value());
}

TEST(FileWindowsTest, CreateNewNeverOpensAFileThatExists) {
    TempDir dir;
    const std::string path = utf8(dir.path() / "journal.tsv");
    File journal;
    int error = 0;
    ASSERT_EQ(journal.createNew(path, error), File::Created::Yes) << error;
    EXPECT_EQ(journal.writeAll("a\tb\r\n", 5), 0);
    ASSERT_EQ(journal.close(), 0);
    File second;
    EXPECT_EQ(second.createNew(path, error), File::Created::AlreadyExists);
    EXPECT_EQ(error, alreadyExistsError());
    EXPECT_EQ(fs::file_size(dir.path() / "journal.tsv"), 5u);
}

// UTF-8 in, UTF-16 at the system: Turkish names of folders and files.
TEST(FolderWindowsTest, TurkishNamesTravelAsUtf8) {
    TempDir dir;
    const std::string folder = utf8(dir.path()) + "\\\xC5\x9Ei\xC5\x9Fli \xC4\xB0la\xC3\xA7 G\xC3\xBC\xC3\xA7";
    ASSERT_EQ(makeFolder(folder), 0);
    EXPECT_EQ(makeFolder(folder), 0); // there already
    const fs::path wide = dir.path() / fs::path(u8"Şişli İlaç Güç");
    EXPECT_TRUE(fs::is_directory(wide));
    writeFile(wide / L"KAMUSTOK.TXT", "x");
    const std::string list = folder + "\\KAMUSTOK.TXT";
    EXPECT_TRUE(isRegularFile(list));
    File file;
    int error = 0;
    FileIdentity identity;
    EXPECT_EQ(file.openForSharedReading(list, error, identity), File::OpenFailure::None) << error;

    const std::optional<std::vector<std::string>> names = folderEntryNames(utf8(dir.path()));
    ASSERT_TRUE(names.has_value());
    EXPECT_NE(std::find(names->begin(), names->end(), "\xC5\x9Ei\xC5\x9Fli \xC4\xB0la\xC3\xA7 G\xC3\xBC\xC3\xA7"),
              names->end())
        << ::testing::PrintToString(*names);
    EXPECT_FALSE(folderEntryNames(utf8(dir.path() / "YOK")).has_value());
    EXPECT_NE(makeFolder(utf8(dir.path() / "YOK" / "ALT")), 0);
}

// Ctrl+C and Ctrl+Break reach the program as a stop request with the Linux
// shell's status of the signal of the same meaning; the first one is kept.
// In a program of its own with a console of its own (stop_probe.exe): the
// events go to the processes of a console, and the tests' own may be none.
struct StopCase {
    const wchar_t* which;
    const char* expected;
};

class StopSignalsWindowsTest : public ::testing::TestWithParam<StopCase> {};

TEST_P(StopSignalsWindowsTest, ConsoleEventBecomesTheStopRequest) {
    TempDir dir;
    const fs::path result = dir.path() / "stop.txt";
    std::wstring commandLine = L"\"" + (programFolder() / L"stop_probe.exe").wstring() + L"\" " + GetParam().which +
                               L" \"" + result.wstring() + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, CREATE_NEW_CONSOLE, nullptr,
                                 nullptr, &startup, &process))
        << ::GetLastError();
    ::CloseHandle(process.hThread);
    const DWORD status = exitStatusOf(process.hProcess);
    if (status == 2 && std::wstring(GetParam().which) == L"break")
        GTEST_SKIP() << "Wine 8 does not send Ctrl+Break (GenerateConsoleCtrlEvent refuses it)";
    ASSERT_EQ(status, DWORD{0});
    std::ifstream in(result);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Events, StopSignalsWindowsTest,
                         ::testing::Values(StopCase{L"c", "CTRL_C_EVENT 130"},
                                           StopCase{L"break", "CTRL_BREAK_EVENT 131"}),
                         [](const ::testing::TestParamInfo<StopCase>& info) {
                             return std::wstring(info.param.which) == L"c" ? std::string("CtrlC")
                                                                           : std::string("CtrlBreak");
                         });

// From a pipe (or a redirected file) the line's bytes are UTF-8 as they
// come, as on Linux: no code page conversion, its CR LF dropped, nothing
// after it taken.
TEST(ConsolePasswordWindowsTest, PipedPasswordIsReadAsUtf8Bytes) {
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    ASSERT_TRUE(::CreatePipe(&readEnd, &writeEnd, nullptr, 0));
    const std::string bytes = "\xC5\x9Eifre \xC4\xB1\xC4\x9F\xC4\xB0\r\nsonra";
    DWORD written = 0;
    ASSERT_TRUE(::WriteFile(writeEnd, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
    ::CloseHandle(writeEnd);
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(readEnd), _O_RDONLY);
    ASSERT_GE(fd, 0);
    const SecretLine line = readSecretLine(fd, "SYSDBA şifresi: ", 64);
    EXPECT_EQ(line.outcome, SecretLine::Outcome::Read);
    EXPECT_EQ(line.text, "\xC5\x9Eifre \xC4\xB1\xC4\x9F\xC4\xB0");
    char rest[8] = {};
    DWORD got = 0;
    EXPECT_TRUE(::ReadFile(readEnd, rest, sizeof rest, &got, nullptr));
    EXPECT_EQ(std::string(rest, got), "sonra");
    ::_close(fd);
}

// Which request the system follows by ending the program about 5 s later,
// and so which stop deadline each one gets: the console's closing, log-off
// and shutdown (console events, or the hidden window's WM_QUERYENDSESSION)
// end within what Windows gives; Ctrl+C and Ctrl+Break keep the usual one.
TEST(StopSignalsWindowsTest, EachRequestGetsADeadlineWithinWhatWindowsGives) {
    using namespace std::chrono_literals;
    static_assert(kLimitBeforeTheSystemEnds < kHoldBeforeTheSystemEnds && kHoldBeforeTheSystemEnds < 5s);
    const struct {
        DWORD event;
        const char* name;
        int exitStatus;
        std::chrono::milliseconds deadline;
    } cases[] = {
        {CTRL_C_EVENT, "CTRL_C_EVENT", 130, StopDeadline::kLimit},
        {CTRL_BREAK_EVENT, "CTRL_BREAK_EVENT", 131, StopDeadline::kLimit},
        {CTRL_CLOSE_EVENT, "CTRL_CLOSE_EVENT", 129, 4s},
        {CTRL_LOGOFF_EVENT, "CTRL_LOGOFF_EVENT", 143, 4s},
        {CTRL_SHUTDOWN_EVENT, "CTRL_SHUTDOWN_EVENT", 143, 4s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<StopSignal> signal = stopSignalOfConsoleEvent(c.event);
        ASSERT_TRUE(signal);
        EXPECT_EQ(signal->name, c.name);
        EXPECT_EQ(signal->exitStatus, c.exitStatus);
        EXPECT_EQ(StopDeadline::limitFor(StopDeadline::kLimit, signal->systemEndsProgram), c.deadline);
    }
    const StopSignal sessionEnd = stopSignalOfSessionEnd();
    EXPECT_EQ(sessionEnd.name, "WM_QUERYENDSESSION");
    EXPECT_EQ(sessionEnd.exitStatus, 143);
    EXPECT_EQ(StopDeadline::limitFor(StopDeadline::kLimit, sessionEnd.systemEndsProgram), 4s);
    EXPECT_EQ(StopDeadline::limitFor(1500ms, sessionEnd.systemEndsProgram), 1500ms) << "a shorter one stays";
    EXPECT_FALSE(stopSignalOfConsoleEvent(7)) << "no stop request";
}

// A library by full path loads (its symbols with it); by bare name it is
// never taken from the current folder.
TEST(SharedLibraryWindowsTest, NeverFromTheCurrentFolder) {
    TempDir dir;
    const fs::path library = dir.path() / "probe_library.dll";
    fs::copy_file(programFolder() / "probe" / "probe_library.dll", library);
    wchar_t previous[MAX_PATH];
    ::GetCurrentDirectoryW(MAX_PATH, previous);
    ASSERT_TRUE(::SetCurrentDirectoryW(dir.path().c_str()));
    std::string why;
    const LibraryHandle byName = loadLibrary("probe_library.dll", why);
    ::SetCurrentDirectoryW(previous);
    EXPECT_FALSE(byName);
    EXPECT_FALSE(why.empty());
    if (byName) unloadLibrary(byName);

    for (const std::string& path : {utf8(library), [&] {
                                        std::string slashes = utf8(library);
                                        std::replace(slashes.begin(), slashes.end(), '\\', '/');
                                        return slashes;
                                    }()}) {
        SCOPED_TRACE(path);
        const LibraryHandle byPath = loadLibrary(path, why);
        ASSERT_TRUE(byPath) << why;
        EXPECT_TRUE(why.empty());
        const auto answer = reinterpret_cast<int (*)()>(librarySymbol(byPath, "tesvira_probe_answer"));
        ASSERT_NE(answer, nullptr);
        EXPECT_EQ(answer(), 42);
        EXPECT_EQ(librarySymbol(byPath, "no_such_symbol"), nullptr);
        unloadLibrary(byPath);
    }
    EXPECT_FALSE(loadLibrary(utf8(dir.path() / "YOK.dll"), why));
    EXPECT_FALSE(why.empty());
}

// Under LANG=tr_TR.UTF-8 Wine is a Turkish Windows: the short date format
// puts the day first.
TEST(RegionalDateFormatWindowsTest, TurkishShortDateIsDayFirst) {
    wchar_t localeName[LOCALE_NAME_MAX_LENGTH];
    ASSERT_GT(::GetUserDefaultLocaleName(localeName, LOCALE_NAME_MAX_LENGTH), 0);
    ASSERT_EQ(std::wstring(localeName), L"tr-TR") << "run under LANG=tr_TR.UTF-8";
    const RegionalDateFormat format = regionalDateFormat();
    EXPECT_EQ(format.style, RegionalDateFormat::Style::Picture);
    EXPECT_NE(format.text.find("MM"), std::string::npos) << format.text;
    EXPECT_EQ(RegionalSettings::orderFromShortDateFormat(format.text), RegionalSettings::DateOrder::DayMonthYear)
        << format.text;
}

} // namespace
} // namespace tesvira::platform
