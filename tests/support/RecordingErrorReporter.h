/*
 * Keeps each report in memory in order of arrival, so a test can run code that reports errors and
 * then compare the texts or the titles alone with an expected list; equal indexes in the two lists
 * belong to one report.
 */
#pragma once

#include "app/ErrorReport.h"

#include <string>
#include <vector>

namespace tesvira::test {

// The general error report, recorded in order instead of shown (UTF-8).
class RecordingErrorReporter : public ErrorReporter {
public:
    struct Report {
        std::string text;
        std::string title;
    };
    void report(const std::string& text, const std::string& title) override { reports.push_back({text, title}); }

    std::vector<std::string> texts() const {
        std::vector<std::string> all;
        for (const Report& report : reports) all.push_back(report.text);
        return all;
    }
    std::vector<std::string> titles() const {
        std::vector<std::string> all;
        for (const Report& report : reports) all.push_back(report.title);
        return all;
    }

    std::vector<Report> reports;
};

} // namespace tesvira::test
