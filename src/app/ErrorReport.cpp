/*
 * Turns a caught exception into a message with a title and hands it to whichever reporter is in
 * force. runReported catches what an action throws and passes it to reportCurrentException, which
 * rethrows it to learn its type, composes the text and calls the reporter. The two reporter
 * pointers are shared by the whole program and not owned, so a reporter must be unset before it is
 * destroyed.
 */
#include "app/ErrorReport.h"

#include "app/LoginRefusal.h"
#include "dbaccess/Error.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <atomic>
#include <cstdio>

namespace tesvira {
namespace {

std::atomic<ErrorReporter*> reporterInUse{nullptr};
std::atomic<ErrorReporter*> defaultReporter{nullptr};

class StandardErrorReporter final : public ErrorReporter {
public:
    void report(const QString& text, const QString& title) override {
        QString line = title + QStringLiteral(": ") + text;
        // Keeps a report on one line: "a\nb" is written as "a / b".
        line.replace(QLatin1Char('\n'), QStringLiteral(" / "));
        std::fprintf(stderr, "%s\n", line.toUtf8().constData());
        std::fflush(stderr);
    }
};

ErrorReporter& lastResort() noexcept {
    // Built on first use, so a reporter exists even when none has been set.
    static StandardErrorReporter standardError;
    return standardError;
}

} // namespace

ErrorReporter& currentErrorReporter() noexcept {
    if (ErrorReporter* reporter = reporterInUse.load()) return *reporter;
    if (ErrorReporter* reporter = defaultReporter.load()) return *reporter;
    return lastResort();
}

void setErrorReporter(ErrorReporter* reporter) noexcept { reporterInUse.store(reporter); }

void setDefaultErrorReporter(ErrorReporter* reporter) noexcept { defaultReporter.store(reporter); }

QString withLineBreaks(QString text) {
    // The pair goes first; otherwise "\r\n" would become two line feeds.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

QString applicationTitleFor(const QString& executableFileName) {
    const QString name = QFileInfo(executableFileName).fileName();
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    // A name that begins with a dot gives an empty title.
    const QString stem = dot < 0 ? name : name.left(dot);
    return stem.left(1) + stem.mid(1).toLower();
}

QString applicationTitle() { return applicationTitleFor(QCoreApplication::applicationFilePath()); }

QString withClosingPeriod(const QString& message) {
    // Compares character codes, so "Hata" gets a period but a text ending in "!" or ")" gets none,
    // as both sort before it.
    if (!message.isEmpty() && message.back() > QLatin1Char('.')) return message + QLatin1Char('.');
    return message;
}

void reportCurrentException(ErrorReporter& reporter, const QString& lead) noexcept {
    try {
        QString message = lead;
        try {
            // Rethrows the exception being handled so that the handlers below can sort it by type;
            // without one, this would terminate the program.
            throw;
        } catch (const DbError& error) {
            if (error.loginRefused()) {
                const QString hint = loginRefusalHint();
                if (!hint.isEmpty()) message += hint + QStringLiteral("\r\n");
            }
            message += QString::fromStdString(errorText(error));
        } catch (...) {
            message += QString::fromStdString(currentErrorText());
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
        // An empty action throws as well when called, and is reported like any other error.
        return true;
    } catch (...) {
        reportCurrentException(reporter);
        return false;
    }
}

} // namespace tesvira
