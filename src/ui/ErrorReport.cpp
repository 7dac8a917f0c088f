/*
 * Turns exceptions into error reports and passes them to a replaceable reporter, with a screen box
 * as the default. A caught exception is rethrown to learn its type, converted to text, given a
 * closing period and line breaks, then reported under the application's title.
 */
#include "ui/ErrorReport.h"

#include "dbaccess/Error.h"
#include "ui/ScreenMessageBox.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <atomic>

namespace tesvira {
namespace {

// Not owned: a reporter must outlive its use here, and null selects the screen reporter.
std::atomic<ErrorReporter*> reporterInUse{nullptr};

ErrorReporter& screenReporter() noexcept {
    static ScreenErrorReporter screen;
    return screen;
}

} // namespace

void ScreenErrorReporter::report(const QString& text, const QString& title) {
    showModalBox(QMessageBox::Critical, text, title);
}

ErrorReporter& currentErrorReporter() noexcept {
    ErrorReporter* reporter = reporterInUse.load();
    return reporter ? *reporter : screenReporter();
}

void setErrorReporter(ErrorReporter* reporter) noexcept { reporterInUse.store(reporter); }

QString applicationTitleFor(const QString& executableFileName) {
    const QString name = QFileInfo(executableFileName).fileName();
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    // Cuts at the first dot, so "TESVIRA.1.EXE" gives "TESVIRA" and then the title "Tesvira".
    const QString stem = dot < 0 ? name : name.left(dot);
    return stem.left(1) + stem.mid(1).toLower();
}

QString applicationTitle() {
    return applicationTitleFor(QCoreApplication::applicationFilePath());
}

QString withClosingPeriod(const QString& message) {
    // Compares character codes: a final letter, digit or '?' (63) gets a period, while '.' (46)
    // itself and '!' (33) do not.
    if (!message.isEmpty() && message.back() > QLatin1Char('.')) return message + QLatin1Char('.');
    return message;
}

QString errorMessage(const std::exception& error) {
    if (const auto* own = dynamic_cast<const Error*>(&error)) return QString::fromStdString(own->utf8Text());
    return QString::fromUtf8(error.what());
}

void reportCurrentException(ErrorReporter& reporter) noexcept {
    try {
        QString message;
        try {
            // Rethrows the exception being handled, so this function must be called from within a
            // catch block; with none active the program would terminate.
            throw;
        } catch (const std::exception& error) {
            message = errorMessage(error);
        } catch (...) {
            message = QStringLiteral("Bilinmeyen hata");
        }
        reporter.report(withLineBreaks(withClosingPeriod(message)), applicationTitle());
    } catch (...) {
        // The report itself failed (out of memory, say); there is nowhere
        // left to show it, and the program goes on as it would after the box.
    }
}

bool runReported(ErrorReporter& reporter, const std::function<void()>& action) noexcept {
    try {
        action();
        return true;
    } catch (...) {
        reportCurrentException(reporter);
        return false;
    }
}

} // namespace tesvira
