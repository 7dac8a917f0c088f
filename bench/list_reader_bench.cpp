// Reads a stock list the way the import run does (two header lines skipped,
// every data line cut into its fields) and reports the data lines read, the
// time taken and the peak resident memory, so that a large list can show that
// memory stays flat.
//
//   list_reader_bench FILE
//   -> lines=N seconds=S maxrss_kb=K

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <exception>

#include "import/StockListFile.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
        return 2;
    }
    try {
        tesvira::StockListFile file;
        if (!file.open(argv[1])) {
            std::fprintf(stderr, "cannot open %s\n", argv[1]);
            return 1;
        }
        const auto started = std::chrono::steady_clock::now();
        file.readLine();
        file.readLine();
        unsigned long long lines = 0;
        std::size_t fieldBytes = 0; // keeps the cutting from being optimised away
        while (!file.atEnd()) {
            const tesvira::StockListRecord record = tesvira::cutFields(file.readLine());
            fieldBytes += record.barcode.size() + record.name.size() + record.price.size();
            ++lines;
        }
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - started;
        file.close();

        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        std::printf("lines=%llu seconds=%.6f maxrss_kb=%ld\n", lines, elapsed.count(), usage.ru_maxrss);
        std::fprintf(stderr, "field_bytes=%zu\n", fieldBytes);
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
}
