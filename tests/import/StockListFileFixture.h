#pragma once

// What the stock list reader's tests share: lists written into a fresh
// temporary folder per test, and the lines read back from them.

#include "dbaccess/Cp1254.h"
#include "import/StockListFile.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace tesvira {

inline const std::string Z = "\x1a"; // Ctrl-Z
inline const std::string kByteOrderMark = "\xEF\xBB\xBF";

inline std::string cp(const std::string& utf8) { return cp1254FromUtf8(utf8); }

// A list's content and the lines read from it.
struct LineCase {
    const char* name;
    std::string content;
    std::vector<std::string> lines;
    std::size_t consumed; // bytes read when at the end; npos: the whole file
};

// A fresh temporary folder per test.
class StockListFileTest : public ::testing::Test {
protected:
    std::string writeFile(const std::string& content, const std::string& name = "KAMUSTOK.TXT") {
        const std::string path = dir_ + "/" + name;
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
        out.close();
        EXPECT_TRUE(out.good()) << path;
        return path;
    }

    std::string pathOf(const std::string& name) const { return dir_ + "/" + name; }

    // Reads each case's content with every buffer size and compares the lines
    // and the bytes consumed at the end.
    void expectLines(const std::vector<LineCase>& cases);

    test::TempDir temp_;
    std::string dir_ = temp_.path().string();
};

struct ReadResult {
    std::vector<std::string> lines;
    std::uint64_t consumed = 0;
};

// Reads lines while the file is not at its end, as the import run does.
inline ReadResult readAll(const std::string& path, std::size_t bufferSize = StockListFile::kDefaultBufferSize,
                          std::size_t lineLimit = 0) {
    ReadResult result;
    StockListFile file(bufferSize);
    file.setLineLimit(lineLimit);
    EXPECT_TRUE(file.open(path));
    const std::uint64_t limit = file.fileSize() + 1; // every line consumes a byte
    while (!file.atEnd() && result.lines.size() < limit) result.lines.push_back(file.readLine());
    result.consumed = file.bytesConsumed();
    return result;
}

} // namespace tesvira
