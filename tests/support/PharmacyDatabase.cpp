/*
 * Gives tests temporary folders, pharmacy databases, a separate SQL connection and a message box
 * that records. createDatabase() builds a template for each schema file once, through runIsql()
 * and gfix, and copies it for each caller. Sql connects through the shared client() and ends its
 * transaction in each successful call, so its changes are visible to other connections.
 */
#include "support/PharmacyDatabase.h"

#include "dbaccess/Cp1254.h"

#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <stdexcept>

namespace tesvira::test {
namespace fs = std::filesystem;

TempDir::TempDir() {
    std::string pattern = (fs::temp_directory_path() / "tesvira-test-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

const FbClient& client() {
    // Created on the first call; the language makes this initialisation safe between threads.
    static FbClient instance;
    return instance;
}

void runIsql(const std::string& script) {
    // Removes the script and the output on every way out, the exception included.
    TempDir dir;
    const std::string input = dir.file("script.sql");
    const std::string output = dir.file("output.txt");
    std::ofstream(input, std::ios::binary) << script;
    // The paths stand in single quotes, so they must not contain one. 2>&1 comes after the
    // redirection, so errors land in the same file and can be quoted in the exception.
    const std::string command = "LC_ALL=C isql-fb -q -b -i '" + input + "' > '" + output + "' 2>&1";
    if (std::system(command.c_str()) != 0) {
        std::ifstream in(output);
        std::stringstream text;
        text << in.rdbuf();
        throw std::runtime_error("isql failed: " + text.str());
    }
}

void createDatabase(const std::string& path, const std::string& schemaFile) {
    // Held for the whole call, so a second thread waits for a template under construction instead
    // of building its own.
    static std::mutex lock;
    static std::map<std::string, std::unique_ptr<TempDir>> templates;
    std::lock_guard guard(lock);
    auto& entry = templates[schemaFile];
    // The entry is filled only after isql and gfix have succeeded. A failure leaves it null, and
    // the next call builds the template anew in a new folder.
    if (!entry) {
        auto dir = std::make_unique<TempDir>();
        const std::string templatePath = dir->file("template.fdb");
        std::ifstream schema(std::string(TESVIRA_FIXTURES_DIR) + "/" + schemaFile, std::ios::binary);
        if (!schema) throw std::runtime_error("missing fixture " + schemaFile);
        std::stringstream script;
        // The dialect has to be set before CREATE DATABASE, which takes it over for the new
        // database.
        script << "SET SQL DIALECT 1;\nCREATE DATABASE '" << templatePath
               << "' USER 'SYSDBA' PAGE_SIZE 8192 DEFAULT CHARACTER SET WIN1254;\n"
               << schema.rdbuf() << "\nCOMMIT;\n";
        runIsql(script.str());
        // gfix takes one change per call.
        for (const char* change : {"-write async", "-housekeeping 0"}) {
            const std::string gfix = std::string("LC_ALL=C gfix ") + change + " '" + templatePath + "' >/dev/null 2>&1";
            if (std::system(gfix.c_str()) != 0) throw std::runtime_error("gfix failed on " + templatePath);
        }
        entry = std::move(dir);
    }
    // isql and gfix have ended by now, so the template is a closed file and can be copied as one.
    fs::copy_file(entry->file("template.fdb"), path, fs::copy_options::overwrite_existing);
}

Sql::Sql(const std::string& databasePath, const std::string& password)
    : database_(std::make_unique<Database>(client(), ConnectionSettings{databasePath, password})),
      transaction_(std::make_unique<Transaction>(*database_)) {}

void Sql::exec(const std::string& sql) {
    transaction_->ensureActive();
    try {
        // Lives inside the try block, so the statement is gone before the transaction is rolled
        // back or committed.
        Statement statement(*transaction_);
        statement.setSql(sql);
        statement.execute();
    } catch (...) {
        transaction_->rollback();
        throw;
    }
    transaction_->commit();
}

std::vector<std::vector<std::string>> Sql::rows(const std::string& sql) {
    transaction_->ensureActive();
    std::vector<std::vector<std::string>> result;
    {
        Statement statement(*transaction_);
        statement.setSql(sql);
        statement.execute();
        while (statement.fetch()) {
            std::vector<std::string> row;
            for (std::size_t i = 0; i < statement.columnCount(); ++i) {
                row.push_back(statement.isNull(i) ? "<null>" : statement.asText(i));
            }
            result.push_back(std::move(row));
        }
    }
    transaction_->commit();
    return result;
}

std::string Sql::value(const std::string& sql) {
    const auto all = rows(sql);
    return all.empty() || all.front().empty() ? std::string() : all.front().front();
}

void RecordingMessageBox::show(const std::string& text, const std::string& title) {
    // Recorded before whileShown runs, so the callback finds this message already in the list.
    messages.push_back({utf8FromCp1254(text), utf8FromCp1254(title)});
    if (whileShown) whileShown();
}

} // namespace tesvira::test
