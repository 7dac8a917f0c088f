#include "support/TestDatabase.h"

#include "support/FirebirdTools.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#ifndef TESVIRA_TEST_TEMPLATE_DIR
#error "TESVIRA_TEST_TEMPLATE_DIR must name the folder of the template databases"
#endif

namespace tesvira::test {
namespace fs = std::filesystem;
namespace {

// What a template is made of, apart from its file's path: its file name
// changes with any of it.
constexpr const char* kCreateOptions = "PAGE_SIZE 8192 DEFAULT CHARACTER SET WIN1254";
const std::vector<std::vector<std::string>> kGfixChanges = {{"-write", "async"}, {"-housekeeping", "0"}};

std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("missing fixture " + path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// 64-bit FNV-1a, in 16 hexadecimal digits: the same text gives the same name
// in every process and every build.
std::string hashText(const std::string& text) {
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (const unsigned char c : text) {
        hash ^= c;
        hash *= 0x100000001b3ULL;
    }
    char digits[17];
    std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(hash));
    return digits;
}

// The isql program as a file: another Firebird makes another template.
std::string toolIdentity() {
    struct stat status {};
    if (::stat(TESVIRA_ISQL, &status) != 0) return TESVIRA_ISQL;
    return std::string(TESVIRA_ISQL) + " " + std::to_string(status.st_size) + " " +
           std::to_string(status.st_mtim.tv_sec) + "." + std::to_string(status.st_mtim.tv_nsec);
}

std::string creationScript(const std::string& databasePath, const std::string& schema) {
    return "SET SQL DIALECT 1;\nCREATE DATABASE '" + databasePath + "' USER 'SYSDBA' " + kCreateOptions + ";\n" +
           schema + "\nCOMMIT;\n";
}

// An exclusive lock on a file of the folder for this object's life; other
// processes (and other threads, which open the file anew) wait for it.
class FolderLock {
public:
    explicit FolderLock(const fs::path& lockFile) : fd_(::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)) {
        if (fd_ < 0) throw std::runtime_error("cannot open " + lockFile.string() + ": " + std::strerror(errno));
        while (::flock(fd_, LOCK_EX) != 0) {
            if (errno == EINTR) continue;
            const std::string reason = std::strerror(errno);
            ::close(fd_);
            throw std::runtime_error("cannot lock " + lockFile.string() + ": " + reason);
        }
    }
    ~FolderLock() { ::close(fd_); } // the lock goes with the descriptor
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    int fd_;
};

// The template of a schema file in the build tree's template folder, made
// by the first process that needs it: under the folder's lock, into a
// temporary file renamed when complete, so that a template file seen is
// always whole and never made twice.
fs::path templateFor(const std::string& schemaFile) {
    const std::string schema = fileText(std::string(TESVIRA_FIXTURES_DIR) + "/" + schemaFile);
    std::string recipe = creationScript("", schema) + toolIdentity();
    for (const auto& change : kGfixChanges) {
        for (const std::string& argument : change) recipe += " " + argument;
    }
    const fs::path folder = TESVIRA_TEST_TEMPLATE_DIR;
    const fs::path stem = fs::path(schemaFile).stem();
    const fs::path templatePath = folder / (stem.string() + "-" + hashText(recipe) + ".fdb");
    if (fs::exists(templatePath)) return templatePath;

    fs::create_directories(folder);
    const FolderLock lock(folder / "templates.lock");
    if (fs::exists(templatePath)) return templatePath; // made while this one waited
    const fs::path partial = templatePath.string() + ".partial";
    fs::remove(partial); // left by a process that died making it
    runIsql(creationScript(partial.string(), schema));
    for (const auto& change : kGfixChanges) runGfix(partial.string(), change);
    fs::rename(partial, templatePath);
    return templatePath;
}

} // namespace

const FbClient& client() {
    static FbClient instance;
    return instance;
}

void createDatabase(const std::string& path, const std::string& schemaFile) {
    static std::mutex lock;
    static std::map<std::string, fs::path> templates; // by schema file, found once per process
    fs::path templatePath;
    {
        std::lock_guard guard(lock);
        fs::path& found = templates[schemaFile];
        if (found.empty()) found = templateFor(schemaFile);
        templatePath = found;
    }
    fs::copy_file(templatePath, path, fs::copy_options::overwrite_existing);
}

} // namespace tesvira::test
