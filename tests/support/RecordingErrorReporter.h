/*
 * Keeps each reported text and title as a pair in reports, in the order of the calls, and hands
 * them out as separate lists for comparison.
 */
#pragma once

#include "app/ErrorReport.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace tesvira::test {

// The general error report, recorded in order instead of shown.
class RecordingErrorReporter : public ErrorReporter {
public:
    struct Report {
        QString text;
        QString title;
    };
    void report(const QString& text, const QString& title) override { reports.push_back({text, title}); }

    // Built anew on each call; entry i belongs to entry i of titles().
    QStringList texts() const {
        QStringList all;
        for (const Report& report : reports) all << report.text;
        return all;
    }
    QStringList titles() const {
        QStringList all;
        for (const Report& report : reports) all << report.title;
        return all;
    }

    std::vector<Report> reports;
};

} // namespace tesvira::test
