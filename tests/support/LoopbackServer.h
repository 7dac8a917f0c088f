// A private Firebird server on 127.0.0.1 for tests that need a real network
// server: passwords, "host/port:path" connections, a server that stops,
// freezes or dies under its clients. It has a port from the kernel and its own
// root folder (firebird.conf, a security database whose SYSDBA has the given
// password, lock and temp folders), and runs in the foreground as our child,
// which gets SIGKILL when the thread that started it ends: start it from a
// thread that outlives its use (the test's own), and a crash leaves no server.
//
// With TESVIRA_TEST_SERVER="host/port" (and TESVIRA_TEST_SERVER_PASSWORD) set,
// every instance stands for that existing server instead, which must be able to
// open the tests' temporary files; controllable() is false and start, stop,
// kill and pause throw std::logic_error. On Windows every instance stands for
// such a server (see LoopbackServerWindows.cpp), which loopback_server
// --control lets it control.
//
// A database file is open in one engine at a time: a test that creates a
// database in-process (plain path) detaches before it connects to the same file
// through connectionString(), and the other way round.
#pragma once

#include <sys/types.h>

#include <string>

namespace tesvira::test {

class LoopbackServer {
public:
    // Throws std::runtime_error, with the server's output, if it does not start.
    explicit LoopbackServer(std::string password = "s3cret-Test");
    // Stops the server and removes its folder.
    ~LoopbackServer();

    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    bool controllable() const { return controllable_; }

    // SIGTERM, SIGKILL when it has not ended after two seconds (Firebird 3.0
    // sometimes ignores SIGTERM). Open connections break. Harmless when stopped.
    void stop();
    // SIGKILL, as in a crash. Harmless when stopped.
    void kill();
    // Starts it again on the same port with the same root and security database.
    // Does nothing while it runs.
    void start();
    // SIGSTOP: connections stay open, but nothing is answered until resume().
    void pause();
    void resume();

    bool running() const { return !controllable() || pid_ > 0; }
    pid_t pid() const { return pid_; }
    int port() const { return port_; }
    const std::string& password() const { return password_; }
    // The private root folder (removed by the destructor); empty for an existing server.
    const std::string& directory() const { return directory_; }

    // "127.0.0.1/PORT:" + absolutePath (the server listens on 127.0.0.1 only).
    std::string connectionString(const std::string& absolutePath) const;

private:
    void changeState(int signal, int waitFlag, const char* what);
    void requireControl(const char* what) const;

    std::string password_;
    std::string address_;
    std::string directory_;
    int port_ = 0;
    pid_t pid_ = 0;
    bool paused_ = false;
    bool controllable_ = false;
#ifdef _WIN32
    // The port on 127.0.0.1 where loopback_server takes the commands for the
    // server it started; 0: none.
    int controlPort_ = 0;
#endif
};

} // namespace tesvira::test
