// A headless import in a process of its own, for tests that kill it midway or
// run two copies against one database.
// Prints "line N" (flushed) as it reaches each data line, "message TITLE: TEXT"
// for every message box (UTF-8, a carriage return written as "\r"), then
// "outcome refused" or "outcome completed" and "count N" at the end.
// usage: import_child DBPATH LISTFILE [--password PW] [--hold-at N]
// --hold-at N: after printing "line N", waits until a line (or end of input)
// arrives on standard input before it goes on.
#include "dbaccess/Catalogue.h"
#include "dbaccess/Cp1254.h"
#include "dbaccess/Error.h"
#include "import/ImportRun.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

class ReportingHost : public tesvira::ImportHost, public tesvira::MessageBox {
public:
    std::optional<std::int32_t> ChosenGroup() override { return group; }
    void SetStatus(const std::string&) override {}
    void HandlePendingEvents() override {}
    void CloseMainWindow() override {}
    void ReportProgress(std::uint64_t, std::uint64_t) override {
        std::printf("line %d\n", ++lines);
        std::fflush(stdout);
        if (lines == holdAt) {
            char go[16];
            if (!std::fgets(go, sizeof go, stdin)) {
                // End of input: the test has let go as well.
            }
        }
    }
    void show(const std::string& text, const std::string& title) override {
        std::string shown;
        for (char c : tesvira::utf8FromCp1254(text)) shown += c == '\r' ? std::string("\\r") : std::string(1, c);
        std::printf("message %s: %s\n", tesvira::utf8FromCp1254(title).c_str(), shown.c_str());
        std::fflush(stdout);
    }

    std::optional<std::int32_t> group;
    int lines = 0;
    int holdAt = 0;
};

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    std::string password;
    ReportingHost host;
    for (int i = 3; i < argc; i += 2) {
        const std::string option = argv[i];
        if (i + 1 == argc) return 2;
        if (option == "--password") {
            password = argv[i + 1];
        } else if (option == "--hold-at") {
            host.holdAt = std::atoi(argv[i + 1]);
        } else {
            return 2;
        }
    }
    std::setlocale(LC_ALL, "");
    try {
        tesvira::FbClient client;
        tesvira::Database IBDB(client, {argv[1], password});
        tesvira::Transaction IBTR(IBDB);
        tesvira::Catalogue catalogue(IBTR, host);
        IBDB.connect();
        catalogue.OpenGroupList();
        host.group = catalogue.CurrentGroupKey();
        tesvira::ImportRun run(IBDB, IBTR, catalogue, host, host, tesvira::RegionalSettings{}, 2026);
        run.setListPath(argv[2]);
        const bool completed = run.Run() == tesvira::ImportRun::Outcome::Completed;
        std::printf("outcome %s\n", completed ? "completed" : "refused");
        std::printf("count %d\n", run.count());
    } catch (const tesvira::Error& error) {
        std::fprintf(stderr, "import_child: %s\n", error.what());
        return 1;
    }
    return 0;
}
