// A private Firebird server on the loopback interface for tests that need a
// real network server: password checks, "localhost/PORT:/path" connections,
// a server that goes away in the middle of a run.
//
// Each instance has its own root folder (configuration, security database
// with SYSDBA and the given password, lock and temp folders) in a fresh
// temporary folder and listens on a free port of 127.0.0.1 only. It is run by
// scripts/firebird-test-server.sh; the system-wide server and the embedded
// engine's default configuration are left alone.
//
// A database file must be open in one engine at a time: a test that creates
// a database in-process (plain file path) detaches before it connects to the
// same file through connectionString(), and the other way round.
#pragma once

#include <string>

namespace tesvira::test {

class LoopbackServer {
public:
    // Starts a server with the given SYSDBA password on a free loopback port.
    // Throws std::runtime_error with the start script's output on failure.
    explicit LoopbackServer(std::string password = "s3cret-Test");
    // Stops the server and removes its folder.
    ~LoopbackServer();

    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    // Stops the server; open connections break. Stopping twice is harmless.
    // Throws std::runtime_error if the process does not end.
    void stop();
    // Starts it again on the same port and folder (same security database).
    // Does nothing if it is running. Throws std::runtime_error on failure.
    void start();

    bool running() const { return running_; }
    int port() const { return port_; }
    const std::string& password() const { return password_; }
    // The server's private root folder (removed by the destructor).
    const std::string& directory() const { return directory_; }

    // "localhost/PORT:" + absolutePath, or "127.0.0.1/PORT:" + absolutePath
    // when "localhost" does not resolve to IPv4 first (the server listens on
    // 127.0.0.1 only).
    std::string connectionString(const std::string& absolutePath) const;

private:
    struct ScriptResult {
        int exitCode = -1;
        std::string output;
    };
    ScriptResult runScript(const std::string& command, bool withPortAndPassword) const;

    std::string password_;
    std::string directory_;
    std::string host_;
    int port_ = 0;
    bool running_ = false;
};

} // namespace tesvira::test
