// Runs the real import over a list against a database without a window and
// prints "lines=N added=M seconds=S maxrss_kb=K messages=C journal=PATH" for
// machines to read: the seconds with a decimal point whatever the locale. The
// time covers the run alone, after connecting and reading the groups.
// Messages are counted, not shown; the first group of the list is the chosen
// group. Like the real run it writes its journal (Raporlar beside the list)
// unless --no-journal is given; journal= is then empty. DBPATH may name a
// server ("host/port:path"); the password then comes from the environment
// variable ISC_PASSWORD (here only: the program itself reads it from the
// credential store).
//
//   import_bench [--no-journal] DBPATH LISTFILE
#include "dbaccess/Error.h"
#include "dbaccess/FbClient.h"
#include "dbaccess/Session.h"
#include "import/FieldConversions.h"
#include "import/ImportRun.h"

#include <sys/resource.h>

#include <charconv>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

class HeadlessHost : public tesvira::ImportHost, public tesvira::MessageBox {
public:
    void setStatus(const std::string&) override {}
    void readingListNamed(const std::string&) override {}
    void closeMainWindow() override {}
    void reportProgress(const tesvira::RunProgress& progress) override {
        if (!progress.finished) ++lines;
    }
    void show(const std::string&, const std::string&) override { ++messages; }

    long lines = 0;
    long messages = 0;
};

// Fixed notation with six decimals and a point: printf follows the locale's
// decimal separator once setlocale has run, to_chars never does.
std::string machineDecimal(double value) {
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 6);
    return std::string(text, result.ptr);
}

} // namespace

int main(int argc, char** argv) {
    const bool journal = !(argc == 4 && std::string(argv[1]) == "--no-journal");
    if (argc != (journal ? 3 : 4)) {
        std::fprintf(stderr, "usage: import_bench [--no-journal] DBPATH LISTFILE\n");
        return 2;
    }
    const char* databasePath = argv[argc - 2];
    const char* listPath = argv[argc - 1];
    std::setlocale(LC_ALL, ""); // as the window does at start
    try {
        tesvira::FbClient client;
        const char* password = std::getenv("ISC_PASSWORD");
        tesvira::Session session(client, {databasePath, password ? password : ""});
        HeadlessHost host;
        session.open();

        tesvira::ImportRun importRun(session, host, host, tesvira::RegionalSettings{}, tesvira::currentYear());
        importRun.setListPath(listPath);
        importRun.setJournalEnabled(journal);
        const auto start = std::chrono::steady_clock::now();
        importRun.run(session.firstGroupKey());
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;

        rusage usage{};
        ::getrusage(RUSAGE_SELF, &usage);
        std::printf("lines=%ld added=%d seconds=%s maxrss_kb=%ld messages=%ld journal=%s\n", host.lines,
                    importRun.count(), machineDecimal(elapsed.count()).c_str(), usage.ru_maxrss, host.messages,
                    importRun.journalPath().c_str());
    } catch (const tesvira::Error& error) {
        std::fprintf(stderr, "import_bench: %s\n", error.what());
        return 1;
    }
    return 0;
}
