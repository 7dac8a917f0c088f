#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tesvira::test {

// The values of the command line's summary line
//   added=N known=K blank=B card_failed=C price_failed=P without_price=W barcode_too_long=T lines=L journal=PATH
// in that order (the eight counts, then the journal's path); nothing when the
// line is not one.
std::optional<std::vector<std::string>> summaryValues(const std::string& line);

} // namespace tesvira::test
