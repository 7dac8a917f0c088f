#include "QtTestApp.h"

#include "ui/TesviraApplication.h"

#include <QApplication>
#include <QByteArray>

#include <gtest/gtest.h>

namespace {

QApplication* theApp = nullptr;

// Ends the application after the last test, while Qt's own globals still
// live: a QApplication left to the static destructors at exit crashes there,
// and one never ended leaves its font library's memory to the leak checker.
class QtAppEnvironment : public ::testing::Environment {
public:
    void TearDown() override {
        delete theApp;
        theApp = nullptr;
    }
};

[[maybe_unused]] const auto* const environment = ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);

} // namespace

QApplication& qtApp() {
    static int argc = 1;
    static char name[] = "ui_tests";
    static char* argv[] = {name, nullptr};
    if (!theApp) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        // The program's own application class, so its event handling is under test too.
        theApp = new tesvira::TesviraApplication(argc, argv);
    }
    return *theApp;
}
