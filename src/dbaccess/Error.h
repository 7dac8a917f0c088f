#pragma once

#include <initializer_list>
#include <stdexcept>
#include <string>
#include <vector>

namespace tesvira {

// The encoding of an error's text, known from where the text came from.
enum class TextEncoding {
    // The core's own texts and the database's: names and server messages
    // arrive through the WIN1254 connection.
    Windows1254,
    // The operating system's texts: dlerror(), strerror() and file names, in
    // the locale's encoding (UTF-8 on the desktops the tool runs on, as Qt
    // assumes too).
    Locale,
};

// The system's one error type. Its text keeps the encoding of its source;
// whoever shows it or combines it with other text asks for it in the encoding
// it needs.
class Error : public std::runtime_error {
public:
    explicit Error(const std::string& message, TextEncoding encoding = TextEncoding::Windows1254)
        : std::runtime_error(message), encoding_(encoding) {}

    TextEncoding encoding() const noexcept { return encoding_; }
    // The text as Windows-1254 bytes, as the shared message box takes it; a
    // character the code page lacks becomes '?'.
    std::string windows1254Text() const;
    // The text as UTF-8, for the screen and the terminal.
    std::string utf8Text() const;

private:
    TextEncoding encoding_;
};

// An error reported by the database client library. Its text comes through
// the WIN1254 connection, except for a failed attach: no connection character
// set applies yet, and the text names the database file as the system gives
// it, in the locale's encoding.
class DbError : public Error {
public:
    explicit DbError(const std::string& message, long sqlCode = 0, std::vector<long> gdsCodes = {},
                     TextEncoding encoding = TextEncoding::Windows1254)
        : Error(message, encoding), sqlCode_(sqlCode), gdsCodes_(std::move(gdsCodes)) {}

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
    explicit SystemError(const std::string& message) : Error(message, TextEncoding::Locale) {}
};

} // namespace tesvira
