// A headless import in a process of its own, for tests that kill or signal it
// midway and for two imports at once, into the first group by name as the
// window chooses it at its start. Prints "line N" (flushed) as it reaches
// each data line and "message TITLE: TEXT" for every message box (UTF-8, a
// carriage return written as "\r"); at the end "refused" when the run was
// refused, then "count N" and exit status 0, or, when a signal stopped the
// run, "stopped N" and exit status 128 + the signal, as the program's front
// ends do.
// usage: import_child [--without-stop-handlers] [--hold-at N FIFO] [--lease RENEW_MS STALE_MS]
//                     [--batch-age MS] DBPATH LISTFILE [PASSWORD]
// --without-stop-handlers: leaves the signals to the client library.
// --hold-at N FIFO: after printing "line N", opens the named pipe FIFO and
// waits until a byte (or the end) arrives there before it goes on.
// --lease RENEW_MS STALE_MS: the import guard renews its lease every RENEW_MS
// milliseconds and ends another copy whose lease is STALE_MS old.
// --batch-age MS: new products are committed once the oldest uncommitted one
// is MS old (0: each before the next line).
#include "dbaccess/Error.h"
#include "dbaccess/Session.h"
#include "import/ImportRun.h"
#include "import/StopRequest.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

class ReportingHost : public tesvira::ImportHost, public tesvira::MessageBox {
public:
    void setStatus(const std::string&) override {}
    void readingListNamed(const std::string&) override {}
    void closeMainWindow() override {}
    void reportProgress(const tesvira::RunProgress& progress) override {
        if (progress.finished) return;
        std::printf("line %d\n", ++lines);
        std::fflush(stdout);
        if (lines == holdAt) hold();
    }
    void show(const std::string& text, const std::string& title) override {
        std::string shown;
        for (const char c : text) shown += c == '\r' ? std::string("\\r") : std::string(1, c);
        std::printf("message %s: %s\n", title.c_str(), shown.c_str());
        std::fflush(stdout);
    }

    int lines = 0;
    int holdAt = 0;
    const char* holdPipe = nullptr;

private:
    void hold() const {
        const int pipe = ::open(holdPipe, O_RDONLY);
        if (pipe < 0) {
            std::perror("import_child: hold");
            std::exit(3);
        }
        char go = 0;
        while (::read(pipe, &go, 1) < 0 && errno == EINTR) {
        }
        ::close(pipe);
    }
};

} // namespace

int main(int argc, char** argv) {
    bool stopHandlers = true;
    tesvira::LeaseTiming lease;
    std::chrono::milliseconds batchAge = tesvira::ImportRun::kBatchAge;
    ReportingHost host;
    int next = 1;
    for (; next < argc && std::strncmp(argv[next], "--", 2) == 0; ++next) {
        if (std::strcmp(argv[next], "--without-stop-handlers") == 0) {
            stopHandlers = false;
        } else if (std::strcmp(argv[next], "--hold-at") == 0 && next + 2 < argc) {
            host.holdAt = std::atoi(argv[next + 1]);
            host.holdPipe = argv[next + 2];
            next += 2;
        } else if (std::strcmp(argv[next], "--lease") == 0 && next + 2 < argc) {
            lease = tesvira::LeaseTiming{std::chrono::milliseconds(std::atoi(argv[next + 1])),
                                         std::chrono::milliseconds(std::atoi(argv[next + 2]))};
            next += 2;
        } else if (std::strcmp(argv[next], "--batch-age") == 0 && next + 1 < argc) {
            batchAge = std::chrono::milliseconds(std::atoi(argv[next + 1]));
            ++next;
        } else {
            return 2;
        }
    }
    const int positional = argc - next;
    if (positional != 2 && positional != 3) return 2;
    const char* databasePath = argv[next];
    const char* listPath = argv[next + 1];
    const char* password = positional == 3 ? argv[next + 2] : "";
    std::setlocale(LC_ALL, "");
    try {
        if (stopHandlers) tesvira::installStopSignalHandlers();
        tesvira::FbClient client;
        tesvira::Session session(client, {databasePath, password});
        session.open();
        tesvira::ImportRun importRun(session, host, host, tesvira::RegionalSettings{}, 2026);
        importRun.setListPath(listPath);
        importRun.setLeaseTiming(lease);
        importRun.setBatchAge(batchAge);
        const tesvira::ImportRun::Outcome outcome = importRun.run(session.firstGroupKey());
        if (outcome == tesvira::ImportRun::Outcome::Stopped) {
            std::printf("stopped %d\n", importRun.count());
            return tesvira::stopSignal()->exitStatus;
        }
        if (outcome == tesvira::ImportRun::Outcome::Refused) std::printf("refused\n");
        std::printf("count %d\n", importRun.count());
    } catch (const tesvira::Error& error) {
        std::fprintf(stderr, "import_child: %s\n", error.what());
        return 1;
    }
    return 0;
}
