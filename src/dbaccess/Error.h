#pragma once

#include <exception>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <vector>

namespace tesvira {

// The system's one error type. Its text is UTF-8, like every message of the
// program: it is made in UTF-8 where it is raised, the client library's own
// texts converted once, there (FbClient::raise).
class Error : public std::runtime_error {
public:
    explicit Error(const std::string& message) : std::runtime_error(message) {}
};

// An error reported by the database client library, with the codes of its
// status vector.
class DbError : public Error {
public:
    explicit DbError(const std::string& message, long sqlCode = 0, std::vector<long> gdsCodes = {})
        : Error(message), sqlCode_(sqlCode), gdsCodes_(std::move(gdsCodes)) {}

    long sqlCode() const noexcept { return sqlCode_; }
    // First error code of the client's status vector (isc_* numbers), 0 if none.
    long gdsCode() const noexcept { return gdsCodes_.empty() ? 0 : gdsCodes_.front(); }
    // Every error code of the status vector, in its order.
    const std::vector<long>& gdsCodes() const noexcept { return gdsCodes_; }

    // The attachment the call went through is gone for good: the network
    // connection broke (the server stopped, restarted or crashed), the server
    // or an administrator shut the attachment down, or its handle is no longer
    // valid. Every later call on it fails the same way; only a new attach helps.
    bool connectionLost() const noexcept;
    // The server refused the user name and password.
    bool loginRefused() const noexcept;

private:
    bool hasCode(std::initializer_list<long> codes) const noexcept;

    long sqlCode_;
    std::vector<long> gdsCodes_;
};

// A misuse of the tool's own database layer: a transaction verb without an
// active transaction, a transaction started without a connection, a parameter
// name the statement does not have, a column index out of range. It is a
// fault of the calling code, never something the database said, so the places
// that report the database's failures per line never catch it.
class UsageError : public Error {
public:
    using Error::Error;
};

// An error whose text comes from the operating system: a library that cannot
// be loaded, a failing system call, a file name.
class SystemError : public Error {
public:
    using Error::Error;
};

// The text of an error for the user: an exception's what(), which is UTF-8
// for the program's own errors and taken as UTF-8 for any other.
std::string errorText(const std::exception& error);
// The text of the exception being handled ("Bilinmeyen hata" for one that is
// no std::exception); call it only inside a catch block.
std::string currentErrorText();

} // namespace tesvira
