// A headless import in a process of its own, for tests that kill it midway.
// Prints "line N" (flushed) as it reaches each data line, "count N" at the end.
// usage: import_child DBPATH LISTFILE
#include "dbaccess/Catalogue.h"
#include "dbaccess/Error.h"
#include "import/ImportRun.h"

#include <clocale>
#include <cstdio>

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
    if (argc != 3) return 2;
    std::setlocale(LC_ALL, "");
    try {
        tesvira::FbClient client;
        tesvira::Database IBDB(client, {argv[1], ""});
        tesvira::Transaction IBTR(IBDB);
        ReportingHost host;
        tesvira::Catalogue catalogue(IBTR, host);
        IBDB.connect();
        catalogue.OpenGroupList();
        host.group = catalogue.CurrentGroupKey();
        tesvira::ImportRun run(IBDB, IBTR, catalogue, host, host, tesvira::RegionalSettings{}, 2026);
        run.setListPath(argv[2]);
        run.Run();
        std::printf("count %d\n", run.count());
    } catch (const tesvira::Error& error) {
        std::fprintf(stderr, "import_child: %s\n", error.what());
        return 1;
    }
    return 0;
}
