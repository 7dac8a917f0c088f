// Reads a stock list the way the import run does (two header lines skipped,
// every data line cut into its fields, lines kept up to the last column read)
// and reports the data lines read, the time taken and the peak resident
// memory, so that a large list, or one with a very long line, can show that
// memory stays flat. --whole-lines keeps every line whole instead.
//
//   list_reader_bench [--whole-lines] FILE
//   -> lines=N seconds=S maxrss_kb=K

#include "import/StockListFile.h"
#include "import/StockListRecord.h"

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>

int main(int argc, char** argv) {
    const bool wholeLines = argc == 3 && std::strcmp(argv[1], "--whole-lines") == 0;
    if (argc != 2 && !wholeLines) {
        std::fprintf(stderr, "usage: %s [--whole-lines] FILE\n", argv[0]);
        return 2;
    }
    const char* path = argv[argc - 1];
    try {
        tesvira::StockListFile file;
        if (!wholeLines) file.setLineLimit(tesvira::kLastColumnRead);
        if (!file.open(path)) {
            std::fprintf(stderr, "cannot open %s\n", path);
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
