#include "support/LoopbackServer.h"
#include "support/SystemText.h"

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <utility>
#include <winsock2.h>

// The loopback server on Windows: a Windows test program cannot start or
// signal the Linux server, so every instance stands for a server that
// tests/windows/run_windows_tests.sh started before the program.
// TESVIRA_TEST_SERVER ("127.0.0.1/PORT") and TESVIRA_TEST_SERVER_PASSWORD
// name it; when the script started a second one for a password of its own
// (TESVIRA_TEST_SERVER_2 and TESVIRA_TEST_SERVER_2_PASSWORD) and that is the
// password asked for, that one. Either can open the tests' files: the bridge
// gives it their Linux paths. With TESVIRA_TEST_SERVER_CONTROL (a port on
// 127.0.0.1 where loopback_server --control takes commands for the first)
// that one is controllable: stop, kill, start, pause and resume are its
// commands, each done when it returns, and each instance starts it anew (as
// on Linux, where each instance is a server of its own, nothing of an earlier
// test's carries over: a server left paused, its count of failed logins,
// after which it answers a login only 8 s later). The destructor leaves the
// server as it is: the script stops it.
namespace tesvira::test {
namespace {

std::runtime_error failure(const std::string& what) { return std::runtime_error("LoopbackServer: " + what); }

// Sends the command to loopback_server's control port and waits for its answer.
void sendCommand(int controlPort, const std::string& command) {
    static const bool started = [] {
        WSADATA data;
        return ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    if (!started) throw failure("no Windows sockets");
    const SOCKET connection = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (connection == INVALID_SOCKET) throw failure("no socket for the control port");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<u_short>(controlPort));
    std::string reply;
    if (::connect(connection, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        const std::string line = command + "\n";
        ::send(connection, line.data(), static_cast<int>(line.size()), 0);
        char c = 0;
        while (::recv(connection, &c, 1, 0) == 1 && c != '\n') reply += c;
    } else {
        reply = "error: the control port " + std::to_string(controlPort) + " does not answer";
    }
    ::closesocket(connection);
    if (reply != "ok") throw failure(command + ": " + reply);
}

} // namespace

LoopbackServer::LoopbackServer(std::string password) {
    address_ = environmentText("TESVIRA_TEST_SERVER");
    password_ = environmentText("TESVIRA_TEST_SERVER_PASSWORD");
    if (address_.empty())
        throw failure("TESVIRA_TEST_SERVER is not set: run through tests/windows/run_windows_tests.sh");
    controlPort_ = std::atoi(environmentText("TESVIRA_TEST_SERVER_CONTROL").c_str());
    const std::string second = environmentText("TESVIRA_TEST_SERVER_2");
    if (!second.empty() && environmentText("TESVIRA_TEST_SERVER_2_PASSWORD") == password) {
        address_ = second;
        password_ = std::move(password);
        controlPort_ = 0;
    }
    controllable_ = controlPort_ > 0;
    if (controllable_) {
        sendCommand(controlPort_, "kill");
        sendCommand(controlPort_, "start");
    }
    pid_ = 1; // running; the process is not this program's to know
    port_ = std::atoi(address_.substr(address_.rfind('/') + 1).c_str());
}

LoopbackServer::~LoopbackServer() = default;

void LoopbackServer::stop() {
    requireControl("stop");
    sendCommand(controlPort_, "stop");
    pid_ = 0;
    paused_ = false;
}

void LoopbackServer::kill() {
    requireControl("kill");
    sendCommand(controlPort_, "kill");
    pid_ = 0;
    paused_ = false;
}

void LoopbackServer::start() {
    requireControl("start");
    sendCommand(controlPort_, "start");
    pid_ = 1;
}

void LoopbackServer::pause() {
    if (!paused_) changeState(0, 0, "pause");
}

void LoopbackServer::resume() {
    if (paused_) changeState(0, 0, "resume");
}

void LoopbackServer::changeState(int, int, const char* what) {
    requireControl(what);
    sendCommand(controlPort_, what);
    paused_ = std::string(what) == "pause";
}

void LoopbackServer::requireControl(const char* what) const {
    if (!controllable())
        throw std::logic_error(std::string("LoopbackServer: cannot ") + what + " the existing server " + address_);
}

std::string LoopbackServer::connectionString(const std::string& absolutePath) const {
    return address_ + ":" + absolutePath;
}

} // namespace tesvira::test
