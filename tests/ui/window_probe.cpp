// Starts the window exactly as the program does (settings and tesvira.ini
// beside this executable, password from the credential store, client library,
// start-up) and prints what the user would see. Errors are printed instead of
// shown, so nothing waits for a click.
//
//   window_probe            prints the window after start-up and ends (0)
//   window_probe --stay     then goes on as the program does: the event loop
//                           until the window closes, and the program's exit
//                           status
//   window_probe --import   the same, after pressing "Güncelle"
//
// While it goes on it prints "box [TITLE]: TEXT" when a message box opens and
// "progress N" when the progress bar moves; message boxes are real ones and
// wait for their OK.
#include "dbaccess/Cp1254.h"
#include "ui/ErrorReport.h"
#include "ui/GroupChooser.h"
#include "ui/MainWindow.h"
#include "ui/TesviraApplication.h"

#include <QEvent>
#include <QMessageBox>
#include <QProgressBar>
#include <QTimer>

#include <cstdio>
#include <cstring>

namespace {

class PrintingReporter : public tesvira::ErrorReporter {
public:
    void report(const QString& text, const QString& title) override {
        std::printf("error report [%s]: %s\n", title.toUtf8().constData(), text.toUtf8().constData());
        std::fflush(stdout);
    }
};

// Prints every message box as it opens.
class BoxPrinter : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            if (auto* box = qobject_cast<QMessageBox*>(watched)) {
                std::printf("box [%s]: %s\n", box->windowTitle().toUtf8().constData(),
                            box->text().toUtf8().constData());
                std::fflush(stdout);
            }
        }
        return false;
    }
};

} // namespace

int main(int argc, char** argv) {
    const bool stay = argc > 1 && (std::strcmp(argv[1], "--stay") == 0 || std::strcmp(argv[1], "--import") == 0);
    const bool import = argc > 1 && std::strcmp(argv[1], "--import") == 0;
    tesvira::TesviraApplication app(argc, argv);
    PrintingReporter printing;
    tesvira::setErrorReporter(&printing);
    tesvira::MainWindow* window = app.startUp();
    if (!window) return 1;
    window->show();
    QCoreApplication::processEvents();

    const auto* chooser = window->findChild<tesvira::GroupChooser*>(QStringLiteral("groupChooser"));
    const auto value = chooser->value();
    std::printf("connected: %s\n", window->session().isConnected() ? "yes" : "no");
    std::printf("groups:");
    for (const tesvira::StockGroup& group : window->session().groups()) {
        std::printf(" %s", tesvira::utf8FromCp1254(group.name).c_str());
    }
    std::printf("\nchooser: %s (%s)\n", chooser->text().toUtf8().constData(),
                value ? std::to_string(*value).c_str() : "null");
    std::fflush(stdout);
    if (!stay) {
        tesvira::setErrorReporter(nullptr);
        return 0;
    }

    BoxPrinter boxes;
    app.installEventFilter(&boxes);
    const auto* progressBar = window->findChild<QProgressBar*>(QStringLiteral("progressBar"));
    QObject::connect(progressBar, &QProgressBar::valueChanged, [](int step) {
        std::printf("progress %d\n", step);
        std::fflush(stdout);
    });
    if (import) QTimer::singleShot(0, window, &tesvira::MainWindow::startImport);
    std::printf("running\n");
    std::fflush(stdout);
    const int status = app.runEventLoop();
    tesvira::setErrorReporter(nullptr);
    return status;
}
