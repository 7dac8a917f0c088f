// A headless import in a process of its own, for tests that kill or signal it
// midway. Prints "line N" (flushed) as it reaches each data line; at the end
// "count N" and exit status 0, or, when a signal stopped the run, "stopped N"
// and exit status 128 + the signal, as the program's front ends do. With
// --without-stop-handlers it leaves the signals to the client library.
// usage: import_child [--without-stop-handlers] DBPATH LISTFILE [PASSWORD]
#include "dbaccess/Catalogue.h"
#include "dbaccess/Error.h"
#include "import/ImportRun.h"
#include "import/StopRequest.h"

#include <clocale>
#include <cstdio>
#include <cstring>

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
    }
    void show(const std::string&, const std::string&) override {}

    std::optional<std::int32_t> group;
    int lines = 0;
};

} // namespace

int main(int argc, char** argv) {
    const bool stopHandlers = !(argc > 1 && std::strcmp(argv[1], "--without-stop-handlers") == 0);
    if (!stopHandlers) {
        --argc;
        ++argv;
    }
    if (argc != 3 && argc != 4) return 2;
    std::setlocale(LC_ALL, "");
    try {
        if (stopHandlers) tesvira::installStopSignalHandlers();
        tesvira::FbClient client;
        tesvira::Database IBDB(client, {argv[1], argc == 4 ? argv[3] : ""});
        tesvira::Transaction IBTR(IBDB);
        ReportingHost host;
        tesvira::Catalogue catalogue(IBTR, host);
        IBDB.connect();
        catalogue.OpenGroupList();
        host.group = catalogue.CurrentGroupKey();
        tesvira::ImportRun run(IBDB, IBTR, catalogue, host, host, tesvira::RegionalSettings{}, 2026);
        run.setListPath(argv[2]);
        if (run.Run() == tesvira::ImportRun::Outcome::Stopped) {
            std::printf("stopped %d\n", run.count());
            return 128 + tesvira::stopSignal();
        }
        std::printf("count %d\n", run.count());
    } catch (const tesvira::Error& error) {
        std::fprintf(stderr, "import_child: %s\n", error.what());
        return 1;
    }
    return 0;
}
