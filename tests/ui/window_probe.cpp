// Starts the window exactly as the program does (settings and tesvira.ini
// beside this executable, password from the credential store, client library,
// start-up) and prints what the user would see. Errors are printed instead of
// shown (a line break as "|"), so nothing waits for a click.
//
//   window_probe            prints the window after start-up and ends (0)
//   window_probe --stay     then goes on as the program does: the event loop
//                           until the window closes, and the program's exit
//                           status
//   window_probe --import   the same, after pressing "Güncelle"
//   --password-file FILE    (before the others) the password is the file's
//                           first line instead of the credential store's
//   --answer-password FILE  (before the others) the password dialog, should
//                           it open, is answered with the file's first line;
//                           without it the dialog is cancelled
//   --stop-deadline MS      (before the others) the window's stop deadline,
//                           instead of StopDeadline::kLimit
//
// The options before the others may come in any order.
// It prints "box [TITLE]: TEXT" when a message box opens (a line break in the
// text as "|") and "password dialog [TITLE]: LABEL" when the password dialog
// does; boxes of the start-up are confirmed at once, later ones are
// real and wait for their OK. While it goes on it prints "progress N" when
// the progress bar moves.
#include "app/CredentialStore.h"
#include "app/ErrorReport.h"
#include "dbaccess/Cp1254.h"
#include "keychain/KeychainStore.h"
#include "ui/GroupChooser.h"
#include "ui/MainWindow.h"
#include "ui/TesviraApplication.h"

#include <QEvent>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>

namespace {

class PrintingReporter : public tesvira::ErrorReporter {
public:
    void report(const std::string& text, const std::string& title) override {
        std::string oneLine = text;
        for (char& c : oneLine) {
            if (c == '\n') c = '|';
        }
        std::printf("error report [%s]: %s\n", title.c_str(), oneLine.c_str());
        std::fflush(stdout);
    }
};

// Prints every message box as it opens, and confirms it while confirming.
class BoxPrinter : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            if (auto* dialog = qobject_cast<QInputDialog*>(watched)) {
                std::printf("password dialog [%s]: %s (%s)\n", dialog->windowTitle().toUtf8().constData(),
                            dialog->labelText().toUtf8().constData(),
                            dialog->textEchoMode() == QLineEdit::Password ? "masked" : "not masked");
                std::fflush(stdout);
                QTimer::singleShot(0, dialog, [this, dialog] {
                    if (!answer) {
                        dialog->reject();
                        return;
                    }
                    dialog->setTextValue(QString::fromStdString(*answer));
                    dialog->accept();
                });
            }
            if (auto* box = qobject_cast<QMessageBox*>(watched)) {
                QString text = box->text();
                text.replace(QLatin1Char('\n'), QLatin1Char('|'));
                std::printf("box [%s]: %s\n", box->windowTitle().toUtf8().constData(), text.toUtf8().constData());
                std::fflush(stdout);
                if (confirming) QTimer::singleShot(0, box, &QMessageBox::accept);
            }
        }
        return false;
    }
    bool confirming = true;
    std::optional<std::string> answer;
};

std::string firstLine(const char* path) {
    std::ifstream file(path);
    std::string line;
    std::getline(file, line);
    return line;
}

} // namespace

int main(int argc, char** argv) {
    int next = 1;
    std::optional<std::string> password;
    std::optional<std::string> answer;
    std::optional<std::chrono::milliseconds> stopDeadline;
    for (; argc > next + 1; next += 2) {
        if (std::strcmp(argv[next], "--password-file") == 0) {
            password = firstLine(argv[next + 1]);
        } else if (std::strcmp(argv[next], "--answer-password") == 0) {
            answer = firstLine(argv[next + 1]);
        } else if (std::strcmp(argv[next], "--stop-deadline") == 0) {
            stopDeadline = std::chrono::milliseconds(std::stoll(argv[next + 1]));
        } else {
            break;
        }
    }
    const bool stay =
        argc > next && (std::strcmp(argv[next], "--stay") == 0 || std::strcmp(argv[next], "--import") == 0);
    const bool import = argc > next && std::strcmp(argv[next], "--import") == 0;
    // The credential store as the program sets it (main.cpp).
    tesvira::KeychainStore keychain;
    tesvira::setCredentialStore(&keychain);
    tesvira::TesviraApplication app(argc, argv);
    PrintingReporter printing;
    tesvira::setErrorReporter(&printing);
    BoxPrinter boxes;
    boxes.answer = answer;
    app.installEventFilter(&boxes);
    tesvira::MainWindow* window = app.startUp(password);
    if (!window) return 1;
    if (stopDeadline) window->setStopDeadline(*stopDeadline);
    window->show();
    QCoreApplication::processEvents();
    boxes.confirming = false;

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
