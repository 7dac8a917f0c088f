#pragma once

#include <stdexcept>
#include <string>

namespace tesvira {

// The system's one error type. Its message is Windows-1254 text, like every
// other text of the core; the window decodes it only to show it.
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An error reported by the database client library.
class DbError : public Error {
public:
    explicit DbError(const std::string& message, long sqlCode = 0, long gdsCode = 0)
        : Error(message), sqlCode_(sqlCode), gdsCode_(gdsCode) {}

    long sqlCode() const noexcept { return sqlCode_; }
    // First error code of the client's status vector (isc_* numbers), 0 if none.
    long gdsCode() const noexcept { return gdsCode_; }

private:
    long sqlCode_;
    long gdsCode_;
};

} // namespace tesvira
