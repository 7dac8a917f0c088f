#include "support/LoopbackServer.h"
#include "support/SystemText.h"

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <utility>

// The loopback server on Windows: a Windows test program cannot start or
// signal the Linux server, so every instance stands for a server that
// tests/windows/run_windows_tests.sh started on this machine before the
// program (see LoopbackServer.h: controllable() is false, start, stop, kill
// and pause throw). TESVIRA_TEST_SERVER ("127.0.0.1/PORT") and
// TESVIRA_TEST_SERVER_PASSWORD name it; when the script started a second one
// for a password of its own (TESVIRA_TEST_SERVER_2 and
// TESVIRA_TEST_SERVER_2_PASSWORD) and that is the password asked for, that
// one. Either can open the tests' files: the bridge gives it their Linux
// paths.
namespace tesvira::test {

LoopbackServer::LoopbackServer(std::string password) {
    address_ = environmentText("TESVIRA_TEST_SERVER");
    password_ = environmentText("TESVIRA_TEST_SERVER_PASSWORD");
    if (address_.empty())
        throw std::runtime_error(
            "LoopbackServer: TESVIRA_TEST_SERVER is not set: run through "
            "tests/windows/run_windows_tests.sh");
    const std::string second = environmentText("TESVIRA_TEST_SERVER_2");
    if (!second.empty() && environmentText("TESVIRA_TEST_SERVER_2_PASSWORD") == password) {
        address_ = second;
        password_ = std::move(password);
    }
    port_ = std::atoi(address_.substr(address_.rfind('/') + 1).c_str());
}

LoopbackServer::~LoopbackServer() = default;

void LoopbackServer::stop() { requireControl("stop"); }
void LoopbackServer::kill() { requireControl("kill"); }
void LoopbackServer::start() { requireControl("start"); }
void LoopbackServer::pause() { requireControl("pause"); }
void LoopbackServer::resume() { requireControl("resume"); }

void LoopbackServer::changeState(int, int, const char* what) { requireControl(what); }

void LoopbackServer::requireControl(const char* what) const {
    throw std::logic_error(std::string("LoopbackServer: cannot ") + what + " the existing server " + address_);
}

std::string LoopbackServer::connectionString(const std::string& absolutePath) const {
    return address_ + ":" + absolutePath;
}

} // namespace tesvira::test
