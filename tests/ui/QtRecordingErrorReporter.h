#pragma once

#include "app/ErrorReport.h"

#include <QString>

#include <vector>

namespace tesvira::test {

// The general error report, recorded in order instead of shown, as the
// window's tests compare it: in Qt's text.
class QtRecordingErrorReporter : public ErrorReporter {
public:
    struct Report {
        QString text;
        QString title;
    };
    void report(const std::string& text, const std::string& title) override {
        reports.push_back({QString::fromStdString(text), QString::fromStdString(title)});
    }

    std::vector<Report> reports;
};

} // namespace tesvira::test
