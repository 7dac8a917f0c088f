#include "dbaccess/Error.h"

#include "dbaccess/Cp1254.h"

namespace tesvira {

std::string Error::windows1254Text() const {
    return encoding_ == TextEncoding::Windows1254 ? std::string(what()) : cp1254FromUtf8(what());
}

std::string Error::utf8Text() const {
    return encoding_ == TextEncoding::Windows1254 ? utf8FromCp1254(what()) : std::string(what());
}

} // namespace tesvira
