#include "support/TestDatabase.h"

#include "support/FirebirdTools.h"
#include "support/TempDir.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <stdexcept>

namespace tesvira::test {

const FbClient& client() {
    static FbClient instance;
    return instance;
}

void createDatabase(const std::string& path, const std::string& schemaFile) {
    static std::mutex lock;
    static std::map<std::string, std::unique_ptr<TempDir>> templates;
    std::lock_guard guard(lock);
    auto& entry = templates[schemaFile];
    if (!entry) {
        auto dir = std::make_unique<TempDir>();
        const std::string templatePath = dir->file("template.fdb");
        std::ifstream schema(std::string(TESVIRA_FIXTURES_DIR) + "/" + schemaFile, std::ios::binary);
        if (!schema) throw std::runtime_error("missing fixture " + schemaFile);
        std::stringstream script;
        script << "SET SQL DIALECT 1;\nCREATE DATABASE '" << templatePath
               << "' USER 'SYSDBA' PAGE_SIZE 8192 DEFAULT CHARACTER SET WIN1254;\n"
               << schema.rdbuf() << "\nCOMMIT;\n";
        runIsql(script.str());
        runGfix(templatePath, {"-write", "async"});
        runGfix(templatePath, {"-housekeeping", "0"});
        entry = std::move(dir);
    }
    std::filesystem::copy_file(entry->file("template.fdb"), path, std::filesystem::copy_options::overwrite_existing);
}

} // namespace tesvira::test
