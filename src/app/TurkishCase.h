#pragma once

#include <string>
#include <string_view>

namespace tesvira {

// Upper case under Turkish rules, as group names are compared, over UTF-8
// text: "i" becomes "İ" and "ı" becomes "I", and every other small letter
// that Windows-1254 can hold (all a group name can hold) becomes its capital
// ("ß" becomes "SS", "µ" the Greek capital mu, "ÿ" "Ÿ"). Any other character
// stays as it is, and so does a byte that is not UTF-8. A table of our own,
// so that neither the toolkit nor the locale data decide.
std::string turkishUpper(std::string_view utf8);

} // namespace tesvira
