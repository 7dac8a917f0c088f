// Starts the window exactly as the program does (settings and tesvira.ini
// beside this executable, password from the credential store, client library,
// start-up) and prints what the user would see, for set_password_test.sh.
// Errors are printed instead of shown, so nothing waits for a click.
#include "dbaccess/Cp1254.h"
#include "ui/ErrorReport.h"
#include "ui/LookupComboBox.h"
#include "ui/MainWindow.h"
#include "ui/TesviraApplication.h"

#include <cstdio>

namespace {

class PrintingReporter : public tesvira::ErrorReporter {
public:
    void report(const QString& text, const QString& title) override {
        std::printf("error report [%s]: %s\n", title.toUtf8().constData(), text.toUtf8().constData());
    }
};

} // namespace

int main(int argc, char** argv) {
    tesvira::TesviraApplication app(argc, argv);
    PrintingReporter printing;
    tesvira::setErrorReporter(&printing);
    tesvira::TForm1* window = app.StartUp();
    if (!window) return 1;
    window->show();
    QCoreApplication::processEvents();

    const auto value = window->DBLCSTOKGRUP->value();
    std::printf("connected: %s\n", window->database().isConnected() ? "yes" : "no");
    std::printf("groups:");
    for (const tesvira::StockGroup& group : window->catalogue().groups().rows()) {
        std::printf(" %s", tesvira::utf8FromCp1254(group.name).c_str());
    }
    std::printf("\nchooser: %s (%s)\n", window->DBLCSTOKGRUP->text().toUtf8().constData(),
                value ? std::to_string(*value).c_str() : "null");
    std::fflush(stdout);
    tesvira::setErrorReporter(nullptr);
    return 0;
}
