// What writes into the Wine prefix of its run, a prefix that
// run_windows_tests.sh made for these tests alone (TESVIRA_OWN_WINE_PREFIX=1;
// without it every case is skipped): the client library's search with a
// Firebird install that the test names in the registry, the Credential
// Manager store, the session's end as a console program hears of it (its
// hidden window needs the prefix's window driver: the null one, so that no
// display is needed), and the password typed at a console (a console too).
#include "app/CredentialStore.h"
#include "platform/StopSignals.h"
#include "wincred/CredentialManagerStore.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>
#include <windows.h>
// After windows.h, whose types it uses.
#include <wincred.h>

namespace tesvira {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

bool inOwnPrefix() {
    const char* own = std::getenv("TESVIRA_OWN_WINE_PREFIX");
    return own != nullptr && std::string(own) == "1";
}

#define REQUIRE_OWN_PREFIX() \
    if (!inOwnPrefix()) GTEST_SKIP() << "writes into the Wine prefix: run by tests/windows/run_windows_tests.sh"

fs::path programFolder() {
    wchar_t path[MAX_PATH];
    const DWORD length = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    return fs::path(std::wstring(path, length)).parent_path();
}

std::string utf8(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

const wchar_t* const kInstancesKey = L"SOFTWARE\\Firebird Project\\Firebird Server\\Instances";

// The registry's Firebird install for the time of a test: DefaultInstance
// set to a folder, or the key taken away; taken away again at the end. In
// the program's own view of the registry, or the one given (KEY_WOW64_64KEY).
class RegisteredInstall {
public:
    explicit RegisteredInstall(const std::optional<fs::path>& folder, REGSAM view = 0) : view_(view) {
        ::RegDeleteKeyExW(HKEY_LOCAL_MACHINE, kInstancesKey, view_, 0);
        if (!folder) return;
        HKEY key = nullptr;
        EXPECT_EQ(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, kInstancesKey, 0, nullptr, 0, KEY_SET_VALUE | view_, nullptr,
                                    &key, nullptr),
                  ERROR_SUCCESS);
        // As the installer writes it: the folder with its last backslash.
        const std::wstring value = folder->wstring() + L"\\";
        EXPECT_EQ(::RegSetValueExW(key, L"DefaultInstance", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                   static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))),
                  ERROR_SUCCESS);
        ::RegCloseKey(key);
    }
    ~RegisteredInstall() { ::RegDeleteKeyExW(HKEY_LOCAL_MACHINE, kInstancesKey, view_, 0); }
    RegisteredInstall(const RegisteredInstall&) = delete;
    RegisteredInstall& operator=(const RegisteredInstall&) = delete;

private:
    REGSAM view_;
};

// A program folder (the probe), an install folder and a current folder, each
// holding the dummy clients a case puts there.
class ClientSearchTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(program_);
        fs::create_directories(install_);
        fs::create_directories(current_);
        fs::copy_file(programFolder() / L"client_search_probe.exe", program_ / L"client_search_probe.exe");
    }

    // Copies dummy NAME.dll (built beside this program) to place.
    void put(const std::wstring& dummy, const fs::path& place) {
        fs::create_directories(place.parent_path());
        fs::copy_file(programFolder() / L"dummy" / (dummy + L".dll"), place, fs::copy_options::overwrite_existing);
    }

    // Runs the probe from the current folder; what it wrote.
    std::string probe(const std::wstring& arguments) {
        const fs::path out = dir_.path() / L"probe.txt";
        std::wstring commandLine =
            L"\"" + (program_ / L"client_search_probe.exe").wstring() + L"\" \"" + out.wstring() + L"\" " + arguments;
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        if (!::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                              current_.wstring().c_str(), &startup, &process)) {
            return "CreateProcessW failed: " + std::to_string(::GetLastError());
        }
        ::WaitForSingleObject(process.hProcess, 60000);
        ::CloseHandle(process.hThread);
        ::CloseHandle(process.hProcess);
        std::ifstream in(out, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    TempDir dir_;
    const fs::path program_ = dir_.path() / L"Program";
    // A Turkish folder name, as a pharmacy's may be.
    const fs::path install_ = dir_.path() / L"Firebird Kurulumu Ş";
    const fs::path current_ = dir_.path() / L"Geçerli";
};

// Which copy is taken, by where the copies are.
struct SearchCase {
    const char* name;
    bool besideFbclient;
    bool besideGds32;
    bool installTop;   // the install's own folder (3.0 and later)
    bool installBin;   // its bin\ (2.x)
    const char* taken; // the copy's name
};

class ClientSearchOrderTest : public ClientSearchTest, public ::testing::WithParamInterface<SearchCase> {};

TEST_P(ClientSearchOrderTest, FirstCandidateThatExistsIsTaken) {
    REQUIRE_OWN_PREFIX();
    const SearchCase& c = GetParam();
    if (c.besideFbclient) put(L"dummy_beside_fbclient", program_ / L"fbclient.dll");
    if (c.besideGds32) put(L"dummy_beside_gds32", program_ / L"gds32.dll");
    if (c.installTop) put(L"dummy_install", install_ / L"fbclient.dll");
    if (c.installBin) put(L"dummy_install_bin", install_ / L"bin" / L"fbclient.dll");
    // One in the current folder, which must never be the one taken.
    put(L"dummy_current_folder", current_ / L"fbclient.dll");
    RegisteredInstall registered(install_);
    const std::string result = probe(L"search");
    EXPECT_NE(result.find(std::string("name=") + c.taken + "\n"), std::string::npos) << result;
}

INSTANTIATE_TEST_SUITE_P(
    Places, ClientSearchOrderTest,
    ::testing::Values(SearchCase{"BesideFbclientFirst", true, true, true, true, "beside-fbclient"},
                      SearchCase{"BesideGds32BeforeTheInstall", false, true, true, true, "beside-gds32"},
                      SearchCase{"InstallFolder", false, false, true, true, "install"},
                      SearchCase{"InstallBinOfFirebird2", false, false, false, true, "install-bin"}),
    [](const ::testing::TestParamInfo<SearchCase>& info) { return std::string(info.param.name); });

// Without a client anywhere but in the current folder: nothing loads, and the
// message names every place tried.
TEST_F(ClientSearchTest, CurrentFolderIsNeverSearched) {
    REQUIRE_OWN_PREFIX();
    put(L"dummy_current_folder", current_ / L"fbclient.dll");
    put(L"dummy_current_folder", current_ / L"gds32.dll");
    RegisteredInstall registered(std::nullopt);
    const std::string result = probe(L"search");
    ASSERT_EQ(result.rfind("error=Firebird İstemci Kütüphanesi Yüklenemedi; Denenenler:", 0), 0U) << result;
    EXPECT_NE(result.find("\r\n  fbclient.dll ("), std::string::npos) << result;
    EXPECT_NE(result.find("\r\n  gds32.dll ("), std::string::npos) << result;
    EXPECT_NE(result.find("Firebird 2.5 Ya Da Sonraki"), std::string::npos) << result;
    EXPECT_EQ(result.find("Bitlik"), std::string::npos) << result;
}

// An install with only a client of the other width: the message says so
// plainly and names the file.
TEST_F(ClientSearchTest, OnlyAClientOfTheOtherWidthIsSaidPlainly) {
    REQUIRE_OWN_PREFIX();
    put(L"dummy_other_width", install_ / L"fbclient.dll");
    RegisteredInstall registered(install_);
    const std::string result = probe(L"search");
    const std::string file = utf8(install_ / L"fbclient.dll");
    ASSERT_EQ(result.rfind("error=Firebird İstemci Kütüphanesi Yüklenemedi; Denenenler:\r\n  " + file + " (", 0), 0U)
        << result;
    const std::string own = std::to_string(sizeof(void*) * 8);
    const std::string other = sizeof(void*) == 4 ? "64" : "32";
    EXPECT_NE(result.find("\r\nBulunan İstemci Kütüphanesi " + other + " Bitlik (" + file + "); Bu Program " + own +
                          " Bitlik Bir İstemci Kütüphanesi İster"),
              std::string::npos)
        << result;
}

// A 32-bit program on a 64-bit Windows: a 64-bit install's WOW64\fbclient.dll
// (its 32-bit client) is taken, not the install's own 64-bit one; a 32-bit
// install in the program's own view comes first.
TEST_F(ClientSearchTest, Wow64ClientOfA64BitInstall) {
    REQUIRE_OWN_PREFIX();
    BOOL wow64 = FALSE;
    if (sizeof(void*) != 4 || !::IsWow64Process(::GetCurrentProcess(), &wow64) || !wow64) {
        GTEST_SKIP() << "a 32-bit program on a 64-bit Windows only";
    }
    put(L"dummy_other_width", install_ / L"fbclient.dll");
    put(L"dummy_install", install_ / L"WOW64" / L"fbclient.dll");
    RegisteredInstall install64(install_, KEY_WOW64_64KEY);
    std::string result = probe(L"search");
    EXPECT_NE(result.find("path=" + utf8(install_ / L"WOW64" / L"fbclient.dll") + "\nname=install\n"),
              std::string::npos)
        << result;

    const fs::path install32 = dir_.path() / L"Firebird 32";
    put(L"dummy_install_bin", install32 / L"bin" / L"fbclient.dll");
    RegisteredInstall ownView(install32);
    result = probe(L"search");
    EXPECT_NE(result.find("name=install-bin\n"), std::string::npos) << result;
}

// An install in the program's own folder: each file is tried once.
TEST_F(ClientSearchTest, InstallInTheProgramsFolderIsTriedOnce) {
    REQUIRE_OWN_PREFIX();
    put(L"dummy_other_width", program_ / L"fbclient.dll");
    put(L"dummy_other_width", program_ / L"gds32.dll");
    RegisteredInstall registered(program_);
    const std::string result = probe(L"search");
    const std::string tried = "\r\n  " + utf8(program_ / L"fbclient.dll") + " (";
    const std::size_t first = result.find(tried);
    ASSERT_NE(first, std::string::npos) << result;
    EXPECT_EQ(result.find(tried, first + 1), std::string::npos) << result;
}

// A client older than Firebird 2.5 (no fb_shutdown_callback) is refused by name.
TEST_F(ClientSearchTest, ClientOlderThanFirebird25IsRefused) {
    REQUIRE_OWN_PREFIX();
    put(L"dummy_old_client", install_ / L"fbclient.dll");
    const std::string file = utf8(install_ / L"fbclient.dll");
    const std::string result = probe(L"fbclient \"" + (install_ / L"fbclient.dll").wstring() + L"\"");
    EXPECT_EQ(result, "error=Firebird İstemci Kütüphanesi " + file +
                          " İçinde fb_shutdown_callback İşlevi Yok\r\nFirebird 2.5 Ya Da Sonraki Bir İstemci "
                          "Kütüphanesini (fbclient.dll) Kurunuz\n");
}

// Credential Manager keeps the password per user, Turkish letters intact,
// and tells the outcomes apart as the program's other store does.
TEST(CredentialManagerStoreTest, RoundTrip) {
    REQUIRE_OWN_PREFIX();
    CredentialManagerStore store;
    const std::string user = "SYSDBA";
    const std::string password = "Şifre-İğüöçı ĞÜÖÇŞ 1";
    store.remove(user);

    EXPECT_EQ(store.write(user, password), std::nullopt);
    PasswordRead read = store.read(user);
    EXPECT_EQ(read.outcome, PasswordRead::Outcome::Read);
    EXPECT_EQ(read.password, password);

    // Another user's credential is another one.
    EXPECT_EQ(store.read("BASKA").outcome, PasswordRead::Outcome::NotFound);
    EXPECT_EQ(store.remove("BASKA").outcome, PasswordRemoval::Outcome::NotStored);

    // Written again: replaced, not added.
    EXPECT_EQ(store.write(user, "ikinci"), std::nullopt);
    EXPECT_EQ(store.read(user).password, "ikinci");

    EXPECT_EQ(store.remove(user).outcome, PasswordRemoval::Outcome::Removed);
    read = store.read(user);
    EXPECT_EQ(read.outcome, PasswordRead::Outcome::NotFound);
    EXPECT_TRUE(read.password.empty());
    EXPECT_EQ(store.remove(user).outcome, PasswordRemoval::Outcome::NotStored);
}

// The generic credential as other tools see it: target "Tesvira/SYSDBA",
// user name SYSDBA, kept on this machine, the password's UTF-8 bytes.
TEST(CredentialManagerStoreTest, CredentialAsStored) {
    REQUIRE_OWN_PREFIX();
    CredentialManagerStore store;
    ASSERT_EQ(store.write("SYSDBA", "Ğ"), std::nullopt);
    PCREDENTIALW credential = nullptr;
    ASSERT_TRUE(::CredReadW(L"Tesvira/SYSDBA", CRED_TYPE_GENERIC, 0, &credential)) << ::GetLastError();
    EXPECT_EQ(std::wstring(credential->UserName), L"SYSDBA");
    EXPECT_EQ(credential->Persist, static_cast<DWORD>(CRED_PERSIST_LOCAL_MACHINE));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(credential->CredentialBlob), credential->CredentialBlobSize),
              "\xC4\x9E");
    ::CredFree(credential);
    EXPECT_EQ(store.remove("SYSDBA").outcome, PasswordRemoval::Outcome::Removed);
}

// Log-off and shutdown reach a console program through its hidden window
// (stop_probe.exe, with a console of its own): WM_QUERYENDSESSION is agreed
// to and becomes the stop request (143); WM_ENDSESSION returns only once the
// run has committed and ended, or, should it hang, once the deadline (4 s,
// not 10) has ended the process without running any library's detach code.
class SessionEndWindowsTest : public ::testing::Test {
protected:
    void SetUp() override { REQUIRE_OWN_PREFIX(); }

    struct Probe {
        DWORD status = 0;
        LRESULT agreed = 0;
        std::string result;
        bool detached = false;
        std::chrono::steady_clock::duration afterTheRequest{};
    };

    static std::string firstLine(const fs::path& path) {
        std::ifstream in(path);
        std::string line;
        std::getline(in, line);
        return line;
    }

    // The hidden top-level window of the process, once it has made it.
    struct WindowSearch {
        DWORD process;
        HWND found;
    };
    static BOOL CALLBACK matchSessionEndWindow(HWND window, LPARAM lParam) {
        auto* search = reinterpret_cast<WindowSearch*>(lParam);
        DWORD process = 0;
        ::GetWindowThreadProcessId(window, &process);
        wchar_t name[64];
        if (process == search->process && ::GetClassNameW(window, name, 64) &&
            std::wstring(name) == platform::kSessionEndWindowClass) {
            search->found = window;
            return FALSE;
        }
        return TRUE;
    }
    static HWND sessionEndWindowOf(DWORD processId) {
        WindowSearch search{processId, nullptr};
        for (int i = 0; i < 500 && search.found == nullptr; ++i) {
            ::EnumWindows(matchSessionEndWindow, reinterpret_cast<LPARAM>(&search));
            if (search.found == nullptr) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return search.found;
    }

    // Who ends the session: the test, sending the hidden window the
    // messages; Wine's own end of the session (wineboot --end-session, which
    // sends them to every top-level window); or the probe itself.
    enum class Sender { Test, Wine, Probe };

    // Runs stop_probe.exe in the mode, and ends the session as sender does.
    Probe run(const std::wstring& mode, Sender sender) {
        const fs::path result = dir_.path() / "result.txt";
        const fs::path marker = dir_.path() / "detached.txt";
        std::wstring commandLine = L"\"" + (programFolder() / L"stop_probe.exe").wstring() + L"\" " + mode + L" \"" +
                                   result.wstring() + L"\" \"" + marker.wstring() + L"\"";
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        Probe probe;
        if (!::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, CREATE_NEW_CONSOLE, nullptr,
                              nullptr, &startup, &process)) {
            ADD_FAILURE() << ::GetLastError();
            return probe;
        }
        ::CloseHandle(process.hThread);
        const HWND window = sessionEndWindowOf(process.dwProcessId);
        EXPECT_NE(window, nullptr) << "no hidden window";
        const auto requested = std::chrono::steady_clock::now();
        if (window != nullptr && sender == Sender::Test) {
            DWORD_PTR agreed = 0;
            EXPECT_TRUE(
                ::SendMessageTimeoutW(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_NORMAL, 5000, &agreed));
            probe.agreed = static_cast<LRESULT>(agreed);
            // Returns when the probe's handler does, or when the probe ends.
            DWORD_PTR ignored = 0;
            ::SendMessageTimeoutW(window, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF, SMTO_NORMAL, 20000, &ignored);
            probe.result = firstLine(result);
        }
        if (window != nullptr && sender == Sender::Wine) {
            std::wstring endSession = L"wineboot.exe --end-session";
            STARTUPINFOW wineStartup{};
            wineStartup.cb = sizeof wineStartup;
            PROCESS_INFORMATION wineboot{};
            EXPECT_TRUE(::CreateProcessW(nullptr, endSession.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                         &wineStartup, &wineboot))
                << ::GetLastError();
            if (wineboot.hProcess != nullptr) {
                EXPECT_EQ(::WaitForSingleObject(wineboot.hProcess, 30000), WAIT_OBJECT_0);
                ::CloseHandle(wineboot.hThread);
                ::CloseHandle(wineboot.hProcess);
            }
            probe.result = firstLine(result);
        }
        EXPECT_EQ(::WaitForSingleObject(process.hProcess, 30000), WAIT_OBJECT_0);
        ::GetExitCodeProcess(process.hProcess, &probe.status);
        ::CloseHandle(process.hProcess);
        probe.afterTheRequest = std::chrono::steady_clock::now() - requested;
        if (sender == Sender::Probe) probe.result = firstLine(result);
        probe.detached = fs::exists(marker);
        return probe;
    }

    TempDir dir_;
};

TEST_F(SessionEndWindowsTest, RunThatFinishesItsLineEndsBeforeWmEndSessionReturns) {
    const Probe probe = run(L"finishes", Sender::Test);
    EXPECT_EQ(probe.agreed, TRUE);
    EXPECT_EQ(probe.result, "committed WM_QUERYENDSESSION 143") << "WM_ENDSESSION returned before the commit";
    EXPECT_EQ(probe.status, DWORD{143});
    EXPECT_TRUE(probe.detached) << "an ordinary end runs the libraries' detach code (the probe's own check)";
}

// As Wine ends its session: the end waits for the run's commit.
TEST_F(SessionEndWindowsTest, WinesEndOfTheSessionWaitsForTheCommit) {
    const Probe probe = run(L"finishes", Sender::Wine);
    EXPECT_EQ(probe.result, "committed WM_QUERYENDSESSION 143") << "the session ended before the commit";
    EXPECT_EQ(probe.status, DWORD{143});
}

TEST_F(SessionEndWindowsTest, HangingRunIsEndedAtTheShortDeadlineWithoutDetachCode) {
    using namespace std::chrono_literals;
    const Probe probe = run(L"hangs", Sender::Test);
    EXPECT_EQ(probe.agreed, TRUE);
    EXPECT_EQ(probe.result, "deadline WM_QUERYENDSESSION 143");
    EXPECT_EQ(probe.status, DWORD{143});
    EXPECT_FALSE(probe.detached) << "the deadline ran a library's detach code";
    EXPECT_LT(probe.afterTheRequest, 8s) << "the 10 s deadline, not the 4 s one";
}

// Ctrl+C's deadline counts, then the session ends: what remains is shortened
// to the session's; the status stays Ctrl+C's.
TEST_F(SessionEndWindowsTest, SessionEndAfterCtrlCShortensTheDeadline) {
    using namespace std::chrono_literals;
    const Probe probe = run(L"c-then-session", Sender::Probe);
    EXPECT_EQ(probe.result, "deadline CTRL_C_EVENT 130");
    EXPECT_EQ(probe.status, DWORD{130});
    EXPECT_FALSE(probe.detached);
    EXPECT_LT(probe.afterTheRequest, 8s) << "Ctrl+C's 10 s deadline was not shortened";
}

// The password typed at the console: read as UTF-16, so that Turkish
// letters arrive whatever the console's code page, never shown on the
// screen, and the console's mode put back afterwards, also when Ctrl+C ends
// the read (then a stop request). In a program of its own with a console of
// its own (password_probe.exe), which types into it.
// (A console needs the prefix's window driver under Wine.)
std::vector<std::string> passwordProbe(const wchar_t* mode, DWORD& status) {
    TempDir dir;
    const fs::path result = dir.path() / "password.txt";
    std::wstring commandLine =
        L"\"" + (programFolder() / L"password_probe.exe").wstring() + L"\" " + mode + L" \"" + result.wstring() + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, CREATE_NEW_CONSOLE, nullptr, nullptr,
                          &startup, &process)) {
        ADD_FAILURE() << ::GetLastError();
        return {};
    }
    ::CloseHandle(process.hThread);
    EXPECT_EQ(::WaitForSingleObject(process.hProcess, 30000), WAIT_OBJECT_0);
    ::GetExitCodeProcess(process.hProcess, &status);
    ::CloseHandle(process.hProcess);
    std::ifstream in(result, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(ConsolePasswordWindowsTest, TypedPasswordArrivesAsUtf8WithoutEcho) {
    REQUIRE_OWN_PREFIX();
    DWORD status = 0;
    const std::vector<std::string> lines = passwordProbe(L"typed", status);
    ASSERT_EQ(status, DWORD{0});
    EXPECT_EQ(lines, (std::vector<std::string>{"read Şifre ığİ", "mode kept", "no echo", "no stop"}));
}

TEST(ConsolePasswordWindowsTest, CtrlCEndsTheReadAndPutsTheModeBack) {
    REQUIRE_OWN_PREFIX();
    DWORD status = 0;
    const std::vector<std::string> lines = passwordProbe(L"ctrl-c", status);
    if (status == 3) {
        // Wine's console: Ctrl+C reaches the handlers, the read goes on.
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_EQ(lines[2], "stop");
        GTEST_SKIP() << ::testing::PrintToString(lines) << ": the console did not end the read at Ctrl+C";
    }
    ASSERT_EQ(status, DWORD{0});
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].substr(0, lines[0].find(' ')), "failed") << lines[0] << ": Ctrl+C is no end of input";
    EXPECT_EQ(lines[1], "mode kept");
    EXPECT_EQ(lines[2], "no echo");
    EXPECT_EQ(lines[3], "stop");
}

} // namespace
} // namespace tesvira
