// as_test_user COMMAND [ARGUMENT...]: runs the command as the suite's normal
// user (support/TestUser.h), making him first when missing, for test scripts
// that need one. HOME is /nonexistent, USER and LOGNAME his, no
// XDG_RUNTIME_DIR; a command that needs a home sets it ("env HOME=...").
// Exit status 125 and a line on standard error when that cannot be done.
#include "support/TestUser.h"

#include <unistd.h>

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("usage: as_test_user COMMAND [ARGUMENT...]\n", stderr);
        return 125;
    }
    try {
        std::vector<std::string> command(argv + 1, argv + argc);
        std::vector<std::string> wrapped = tesvira::test::asTestUser(command);
        std::vector<std::string> environment = tesvira::test::testUserEnvironment("/nonexistent");
        for (const std::string& entry : environment) {
            const std::size_t equals = entry.find('=');
            const std::string name = entry.substr(0, equals);
            const std::string value = entry.substr(equals + 1);
            if (value.empty()) {
                ::unsetenv(name.c_str());
            } else {
                ::setenv(name.c_str(), value.c_str(), 1);
            }
        }
        std::vector<char*> pointers;
        for (std::string& part : wrapped) pointers.push_back(part.data());
        pointers.push_back(nullptr);
        ::execvp(pointers[0], pointers.data());
        std::perror("as_test_user: setpriv");
    } catch (const std::exception& error) {
        std::fprintf(stderr, "as_test_user: %s\n", error.what());
    }
    return 125;
}
