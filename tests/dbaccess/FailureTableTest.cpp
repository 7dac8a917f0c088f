// What a failure the database reports is about, for real failures of a real
// database: those about the line being written, after which an import goes
// on, and those about the database as a whole, which stop it.
#include "dbaccess/Error.h"
#include "dbaccess/FailureTable.h"
#include "dbaccess/Session.h"
#include "platform/DatabasePaths.h"
#include "platform/SystemKind.h"
#include "platform/User.h"

#ifndef _WIN32
#include "support/ChildProcess.h"
#endif
#include "support/FirebirdTools.h"
#include "support/LoopbackServer.h"
#include "support/Sql.h"
#include "support/TempDir.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <ibase.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <thread>

namespace tesvira {
namespace {

namespace fs = std::filesystem;
using test::Sql;
using test::TempDir;

// One row of the table run by FailureScopeTest: arrange sets the stage, write must throw a
// DbError, and scope and cause are then checked against that error. The two steps are
// std::function so that each row carries its own code.
struct FailureCase {
    const char* name;
    // Prepares the database, with the test's own connection; may be empty.
    std::function<void(Sql& other)> arrange;
    // The write that fails, on the tool's session.
    std::function<void(Session& session)> write;
    FailureScope scope;
    // The Turkish line said before the server's text; empty: the server's
    // text alone.
    const char* cause;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter; without it, a
// failing case would be shown as the raw bytes of the struct.
void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }

// Each case gets a database of its own, so a trigger, a held record or a closed connection from
// one case can't affect the next.
class FailureScopeTest : public ::testing::TestWithParam<FailureCase> {
protected:
    // The group goes in before the card that refers to it. Card 100 is the one the duplicate
    // insert collides with and the price cases update.
    void SetUp() override {
        test::createDatabase(path);
        Sql setup(path);
        setup.exec("INSERT INTO STOKGRUP (KAYNO, ADI) VALUES (1, 'KAMU')");
        setup.exec("INSERT INTO STOK (SKOD, BARKOD1, STOKADI, STOKGRUP) VALUES (100, '8690000000100', 'VAR', 1)");
    }

    TempDir dir;
    // Must stay below dir: members are initialised in the order they are declared, and this
    // initialiser calls dir.file.
    std::string path = dir.file("eczane.fdb");
};

// Keeps barcode, group and the other values fixed, so the cases that call it differ only in code,
// name and what arrange did.
void insertCard(Session& session, std::int32_t code, const std::string& name) {
    session.catalogue().insertCard(code, "8691000000001", name, 1, 8, 25);
}

TEST_P(FailureScopeTest, IsDecidedByTheErrorsCodes) {
    Session session(test::client(), {path, ""});
    // The session is opened before arrange runs, so that a case can act on a connection already in
    // use, as the one that ends all other attachments does.
    session.open();
    Sql other(path);
    // Calling an empty std::function would throw std::bad_function_call, hence the test for rows
    // given {}.
    if (GetParam().arrange) GetParam().arrange(other);
    try {
        GetParam().write(session);
        FAIL() << "the write did not fail";
    } catch (const DbError& error) {
        EXPECT_EQ(failureScope(error), GetParam().scope) << error.what();
        const std::string text = error.what();
        const std::string cause = GetParam().cause;
        if (cause.empty()) {
            EXPECT_EQ(causeLine(error, path), "") << text;
            // With no cause expected, the text must not begin with the cause of another kind
            // either. rfind with position 0 looks only at the start: it gives 0 for a prefix and
            // npos otherwise.
            for (const FailureKind& kind : failureKinds()) {
                // An empty cause is a prefix of every text, so rfind would return 0 and the check
                // would fail for kinds that have none.
                if (*kind.cause) {
                    EXPECT_NE(text.rfind(kind.cause, 0), 0U) << text;
                }
            }
        } else {
            EXPECT_EQ(text.rfind(cause + "\r\n", 0), 0U) << text;
            // The 2 is the line break after the cause, so a text of just the cause and "\r\n"
            // fails here.
            EXPECT_GT(text.size(), cause.size() + 2) << "the server's own text follows";
        }
    }
}

// The last argument makes each row's name part of the test's name, so names must be unique and
// free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Cases, FailureScopeTest,
    ::testing::Values(
        FailureCase{"DuplicateKey", {}, [](Session& s) { insertCard(s, 100, "AYNI KOD"); }, FailureScope::Line, ""},
        FailureCase{"GroupThatDoesNotExist",
                    {},
                    [](Session& s) { s.catalogue().insertCard(501, "8691000000001", "GRUPSUZ", 99, 8, 25); },
                    FailureScope::Line,
                    ""},
        FailureCase{"CheckConstraint",
                    {},
                    [](Session& s) { s.catalogue().updatePrice(100, OleDate{39479}, 5000000); },
                    FailureScope::Line,
                    ""},
        FailureCase{"NameTooLongForItsColumn",
                    {},
                    [](Session& s) { insertCard(s, 501, std::string(60, 'A')); },
                    FailureScope::Line,
                    ""},
        FailureCase{"ProceduresOwnException",
                    [](Sql& other) {
                        // The exception is created first because the trigger's body refers to it.
                        other.exec("CREATE EXCEPTION E_RED 'reddedildi'");
                        other.exec("CREATE TRIGGER T_RED FOR STOKFIYAT BEFORE INSERT AS BEGIN EXCEPTION E_RED; END");
                    },
                    [](Session& s) { s.catalogue().updatePrice(100, OleDate{39479}, 10); }, FailureScope::Line, ""},
        FailureCase{"RecordHeldByAnotherUser",
                    [](Sql& other) {
                        // With this trigger, inserting a card also updates its group's row, the
                        // very row held below.
                        other.exec(
                            "CREATE TRIGGER T_SAYAC FOR STOK AFTER INSERT AS BEGIN "
                            "UPDATE STOKGRUP SET KARORAN = 1 WHERE KAYNO = NEW.STOKGRUP; END");
                        other.transaction().ensureActive();
                        // The update is left uncommitted. Its transaction belongs to other, which
                        // lives until the test ends, so row 1 is still held after this lambda
                        // returns and the session's insert runs into it.
                        Statement hold(other.transaction());
                        hold.setSql("UPDATE STOKGRUP SET ADI = 'KAMU' WHERE KAYNO = 1");
                        hold.execute();
                    },
                    [](Session& s) { insertCard(s, 501, "KILITLI"); }, FailureScope::Line,
                    "Kayıt Şu Anda Başka Bir Kullanıcının İşleminde"},
        FailureCase{"ConnectionEndedByTheAdministrator",
                    [](Sql& other) {
                        // Deleting a row of MON$ATTACHMENTS makes the server end that connection.
                        // The condition spares the connection asking and the engine's own
                        // attachments, so the session is cut off.
                        other.exec(
                            "DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION "
                            "AND MON$SYSTEM_FLAG = 0");
                    },
                    [](Session& s) { insertCard(s, 501, "KOPUK"); }, FailureScope::Database,
                    "Bağlantı Sunucuda Kapatıldı (Sunucu Ya Da Yönetici Tarafından)"},
        FailureCase{
            "ReadOnlyTransaction",
            {},
            [](Session& s) {
                s.transaction().commit();
                Database& database = s.database();
                // The insert goes through a second connection opened read-only, not through the
                // catalogue; the database itself still takes writes, unlike in the next test.
                Database readOnly(database.client(), {database.settings().databasePath, "", AccessMode::ReadOnly});
                readOnly.connect();
                Transaction transaction(readOnly);
                transaction.start();
                Statement insert(transaction);
                insert.setSql("INSERT INTO STOKGRUP (KAYNO, ADI) VALUES (2, 'YENI')");
                insert.execute();
            },
            FailureScope::Database,
            ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The database switched to read-only (a copy kept for reports) takes no
// write at all.
TEST(FailureScope, ReadOnlyDatabaseIsAboutTheDatabase) {
    TempDir dir;
    const std::string path = dir.file("eczane.fdb");
    test::createDatabase(path);
    // Done before this test attaches, since changing the mode needs the database to itself.
    test::runGfix(path, {"-mode", "read_only"});
    Database database(test::client(), {path, "", AccessMode::ReadOnly});
    database.connect();
    Transaction transaction(database);
    transaction.start();
    Statement draw(transaction);
    // Advancing a generator is a write although it stands in a SELECT. A read-only transaction
    // alone would allow it, so the refusal comes from the database's mode.
    draw.setSql("SELECT GEN_ID(SKOD, 1) FROM RDB$DATABASE");
    try {
        draw.execute();
        // The generator may be advanced only when the row is fetched, so both calls stand inside
        // the try.
        draw.fetch();
        FAIL() << "the read-only database took a write";
    } catch (const DbError& error) {
        EXPECT_EQ(failureScope(error), FailureScope::Database) << error.what();
    }
}

// Attaching fails for causes the user can mend: the line before the client's
// text names the cause and the file or server involved.
TEST(CauseLine, NamesWhyTheAttachFailed) {
    TempDir dir;
    struct Case {
        std::string databasePath;
        std::string cause;
    };
    const Case cases[] = {
        {dir.file("yok.fdb"), "Veritabanı Dosyası Bulunamadı Ya Da Açılamadı: " + dir.file("yok.fdb")},
        {"tesvira-yok.invalid:/veri/eczane.fdb", "Sunucunun Adı Bulunamadı: tesvira-yok.invalid"},
    };
    for (const Case& c : cases) {
        Database database(test::client(), {c.databasePath, "x"});
        try {
            database.connect();
            ADD_FAILURE() << "attached to " << c.databasePath;
        } catch (const DbError& error) {
            const std::string text = error.what();
            // On Windows a refusal that does not name the path says first
            // which one it tried (it may be the default one).
            const std::string named = platform::kDrivePathsAreLocal && c.cause.find(c.databasePath) == std::string::npos
                                          ? "Veritabanına Bağlanılamadı: " + c.databasePath + "\r\n"
                                          : "";
            EXPECT_EQ(text.rfind(named + c.cause + "\r\n", 0), 0U) << text;
            EXPECT_EQ(failureScope(error), FailureScope::Database) << text;
        }
    }
}

// The file is open in another engine, with a lock folder of its own (as
// another user's would be): an isql, or a server that a connection reaches.
// The attach says so first, and what to do.
void expectOpenElsewhere(const std::string& path) {
    Database database(test::client(), {path, ""});
    try {
        database.connect();
        ADD_FAILURE() << "a second engine opened the file";
    } catch (const DbError& error) {
        const std::string text = error.what();
        EXPECT_EQ(text.rfind("Veritabanı Başka Bir Programda Ya Da Başka Bir Kullanıcıda Açık: " + path +
                                 " (Orada Kapatınız Ya Da Veritabanına Sunucu Üzerinden Bağlanınız)\r\nI/O error",
                             0),
                  0U)
            << text;
        EXPECT_EQ(failureScope(error), FailureScope::Database) << text;
    }
}

TEST(CauseLine, FileOpenInAnotherEngineSaysSo) {
    TempDir dir;
    const std::string path = dir.file("eczane.fdb");
    test::createDatabase(path);
#ifndef _WIN32 // a Linux isql in a process of its own
    {
        SCOPED_TRACE("isql");
        const std::string script = dir.file("holder.sql");
        std::ofstream(script) << test::holderScript(path);
        fs::create_directory(dir.file("kilit"));
        test::ChildProcessOptions options;
        options.ownProcessGroup = true;
        options.withStandardError = true;
        options.environment = {"LC_ALL=C", "FIREBIRD_LOCK=" + dir.file("kilit")};
        test::ChildProcess holder(test::isqlHolderCommand(script), options);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!test::engineHoldsFile(path)) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "isql did not open the database";
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        expectOpenElsewhere(path);
    }
#endif
    {
        SCOPED_TRACE("server");
        test::LoopbackServer server;
        // On Windows the server is the one the test script started for the
        // tests' files.
        if (!server.controllable() && !platform::kIsWindows)
            GTEST_SKIP() << "TESVIRA_TEST_SERVER names a server that may not open test files";
        Sql throughServer(server.connectionString(path), server.password());
        throughServer.exec("INSERT INTO STOKGRUP (KAYNO, ADI) VALUES (1, 'KAMU')");
        expectOpenElsewhere(path);
    }
}

// A failed attach reads two codes otherwise: no right to write is about the
// file, not a table; a failed operating system call of the embedded engine is
// about its lock folder (a server's own is not this user's to mend).
TEST(CauseLine, AttachReadsSomeCodesOtherwise) {
    const DbError noRight("no permission", 0, {isc_no_priv});
    const DbError systemCall("operating system directive access failed", 0, {isc_sys_request, isc_random});
    const std::string lockFolder =
        "Firebird Motoru Kilit Klasörünü Kullanamıyor (Çözüm: Kullanıcıyı firebird Grubuna "
        "Ekleyiniz, sudo adduser " +
        platform::userName() + " firebird, Ve Oturumu Kapatıp Yeniden Açınız)";
    struct Case {
        const DbError& error;
        std::string path;
        FailedCall call;
        std::string cause;
    };
    const Case cases[] = {
        {noRight, "/veri/eczane.fdb", FailedCall::Attach,
         "Veritabanı Dosyası Bu Kullanıcı İçin Yazılabilir Değil: /veri/eczane.fdb"},
        {noRight, "sunucu:/veri/eczane.fdb", FailedCall::Attach,
         "Veritabanı Dosyası Bu Kullanıcı İçin Yazılabilir Değil: /veri/eczane.fdb"},
        {noRight, "/veri/eczane.fdb", FailedCall::Other, "SYSDBA Kullanıcısının Bu Tabloda Yetkisi Yok"},
        // Windows' embedded engine keeps its locks in named shared memory: no
        // folder, and no group to join.
        {systemCall, "/veri/eczane.fdb", FailedCall::Attach, platform::kIsWindows ? "" : lockFolder},
        {systemCall, "sunucu:/veri/eczane.fdb", FailedCall::Attach, ""},
        {systemCall, "/veri/eczane.fdb", FailedCall::Other, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(causeLine(c.error, c.path, c.call), c.cause) << c.path;
    }
}

// The server and file of the cause line come from the connection string as
// the client reads it.
TEST(CauseLine, TakesServerAndFileFromTheDatabasePath) {
    // Built from status codes alone, so no server or file is needed to check how the path is
    // split.
    const DbError unknownHost("lookup", 0, {isc_network_error, isc_net_lookup_err});
    const DbError missingFile("open", 0, {isc_io_error, isc_io_open_err});
    EXPECT_EQ(causeLine(unknownHost, "sunucu:/veri/eczane.fdb"), "Sunucunun Adı Bulunamadı: sunucu");
    // A port stays with the server's name: the text before the colon is taken whole.
    EXPECT_EQ(causeLine(unknownHost, "sunucu/3051:/veri/eczane.fdb"), "Sunucunun Adı Bulunamadı: sunucu/3051");
    // A path that names no server stands for this computer.
    EXPECT_EQ(causeLine(unknownHost, "/veri/eczane.fdb"), "Sunucunun Adı Bulunamadı: Bu Bilgisayar");
    EXPECT_EQ(causeLine(missingFile, "sunucu/3051:/veri/eczane.fdb"),
              "Veritabanı Dosyası Bulunamadı Ya Da Açılamadı: /veri/eczane.fdb");
    // A single letter before the colon is a drive, not a server, so the whole path is kept as the
    // file.
    EXPECT_EQ(causeLine(missingFile, "C:\\ECZANE\\ECZANE.FDB"),
              "Veritabanı Dosyası Bulunamadı Ya Da Açılamadı: C:\\ECZANE\\ECZANE.FDB");
    // The particular code decides over the general one before it.
    EXPECT_EQ(causeLine(DbError("io", 0, {isc_io_error, isc_io_write_err}), "/x.fdb"), "");
    // An error with no cause to name keeps its text exactly, without an empty line in front.
    EXPECT_EQ(withCause(DbError("unique", 0, {335544665}), "/x.fdb").what(), std::string("unique"));
}

TEST(FailureScope, EveryCodeIsListedOnce) {
    std::set<long> codes;
    // insert returns false in second when the code is already in the set, so a repeated code fails
    // and is printed. Two rows for one code could give it different causes.
    for (const FailureKind& kind : failureKinds()) EXPECT_TRUE(codes.insert(kind.code).second) << kind.code;
}

} // namespace
} // namespace tesvira
