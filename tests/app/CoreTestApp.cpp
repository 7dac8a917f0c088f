#include "CoreTestApp.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace {

QCoreApplication* theApp = nullptr;

// Ends the application after the last test, while Qt's own globals still live.
class CoreAppEnvironment : public ::testing::Environment {
public:
    void TearDown() override {
        delete theApp;
        theApp = nullptr;
    }
};

[[maybe_unused]] const auto* const environment = ::testing::AddGlobalTestEnvironment(new CoreAppEnvironment);

} // namespace

QCoreApplication& coreApp() {
    static int argc = 1;
    static char name[] = "app_tests";
    static char* argv[] = {name, nullptr};
    if (!theApp) theApp = new QCoreApplication(argc, argv);
    return *theApp;
}
