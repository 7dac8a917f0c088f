// A private loopback Firebird server for shell scripts. Starts one whose SYSDBA
// has the given password, prints "port=N" and keeps it until its standard
// input closes or it gets SIGTERM, SIGINT or SIGHUP; then stops it and removes
// its folder. From bash, as a coprocess (its input stays open until the
// script ends):
//   coproc server { exec loopback_server "$password"; }
//   read -r -u "${server[0]}" line && port=${line#port=}
//   ...
//   kill "$server_PID"; wait "$server_PID"
//
// With --control it also prints "control=N" and takes commands for the
// server on 127.0.0.1, port N, for test programs that cannot signal it
// (Windows ones under Wine): a connection sends one line, "stop", "kill",
// "start", "pause" or "resume" (see LoopbackServer.h), and gets back "ok"
// once it is done, or "error: WHY".
#include "support/LoopbackServer.h"

#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <iostream>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <string>

namespace {

// A listening socket on 127.0.0.1 with a port from the kernel.
int listenOnLoopback(int& port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(fd, 4) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        throw std::runtime_error(std::string("no control port: ") + std::strerror(errno));
    }
    port = ntohs(address.sin_port);
    return fd;
}

// One command from a connection, carried out and answered.
void serveCommand(int listener, tesvira::test::LoopbackServer& server) {
    const int connection = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) return;
    std::string command;
    char c = 0;
    while (command.size() < 64 && ::read(connection, &c, 1) == 1 && c != '\n') command += c;
    std::string reply = "ok\n";
    try {
        if (command == "stop") {
            server.stop();
        } else if (command == "kill") {
            server.kill();
        } else if (command == "start") {
            server.start();
        } else if (command == "pause") {
            server.pause();
        } else if (command == "resume") {
            server.resume();
        } else {
            reply = "error: unknown command '" + command + "'\n";
        }
    } catch (const std::exception& error) {
        reply = std::string("error: ") + error.what() + "\n";
    }
    [[maybe_unused]] const ssize_t written = ::write(connection, reply.data(), reply.size());
    ::close(connection);
}

} // namespace

int main(int argc, char** argv) {
    const bool control = argc == 3 && std::strcmp(argv[1], "--control") == 0;
    if (argc != 2 && !control) {
        std::cerr << "usage: loopback_server [--control] PASSWORD\n";
        return 2;
    }
    // Blocked until the wait below, so a signal that comes during the start
    // still stops the server cleanly.
    sigset_t stopSignals, others;
    sigemptyset(&stopSignals);
    struct sigaction wake {};
    wake.sa_handler = [](int) {};
    for (const int number : {SIGTERM, SIGINT, SIGHUP}) {
        sigaddset(&stopSignals, number);
        sigaction(number, &wake, nullptr);
    }
    sigprocmask(SIG_BLOCK, &stopSignals, &others);
    try {
        tesvira::test::LoopbackServer server(argv[argc - 1]);
        std::cout << "port=" << server.port() << std::endl;
        int controlPort = 0;
        const int listener = control ? listenOnLoopback(controlPort) : -1;
        if (control) std::cout << "control=" << controlPort << std::endl;
        pollfd watched[2] = {{0, POLLIN, 0}, {listener, POLLIN, 0}};
        char buffer[256];
        while (ppoll(watched, control ? 2 : 1, nullptr, &others) > 0) {
            if (watched[1].revents & POLLIN) serveCommand(listener, server);
            if ((watched[0].revents & (POLLIN | POLLHUP)) && read(0, buffer, sizeof buffer) <= 0) break;
        }
        if (listener >= 0) close(listener);
    } catch (const std::exception& error) {
        std::cerr << error.what() << '\n';
        return 1;
    }
}
