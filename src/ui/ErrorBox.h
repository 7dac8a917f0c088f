#pragma once

#include "app/ErrorReport.h"

namespace tesvira {

// The general error report on the screen: a box with an error icon and OK,
// modal for the whole application, titled with the program's title.
class ErrorBox final : public ErrorReporter {
public:
    void report(const std::string& text, const std::string& title) override;
};

} // namespace tesvira
