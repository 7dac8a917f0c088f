// A private loopback Firebird server for shell scripts. Starts one whose SYSDBA
// has the given password, prints "port=N" and keeps it until its standard
// input closes or it gets SIGTERM, SIGINT or SIGHUP; then stops it and removes
// its folder. From bash, as a coprocess (its input stays open until the
// script ends):
//   coproc server { exec loopback_server "$password"; }
//   read -r -u "${server[0]}" line && port=${line#port=}
//   ...
//   kill "$server_PID"; wait "$server_PID"
#include "support/LoopbackServer.h"

#include <signal.h>
#include <unistd.h>

#include <exception>
#include <iostream>
#include <poll.h>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: loopback_server PASSWORD\n";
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
        tesvira::test::LoopbackServer server(argv[1]);
        std::cout << "port=" << server.port() << std::endl;
        pollfd input{0, POLLIN, 0};
        char buffer[256];
        while (ppoll(&input, 1, nullptr, &others) > 0 && read(0, buffer, sizeof buffer) > 0) {
        }
    } catch (const std::exception& error) {
        std::cerr << error.what() << '\n';
        return 1;
    }
}
