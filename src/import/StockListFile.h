#pragma once

#include "dbaccess/Cp1254.h"
#include "dbaccess/Error.h"
#include "platform/File.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tesvira {

// True when path names a regular file (symbolic links followed); a directory
// or anything else of that name counts as missing.
bool stockListExists(const std::string& path);

// A failing system call on the stock list. The message names the failure by
// the system's error code (errno), in ASCII: "I/O error 5 reading the stock list (Input/output
// error)".
class IoError : public SystemError {
public:
    IoError(int code, std::string_view operation);
    int code() const noexcept { return code_; }

private:
    int code_;
};

// How a list's bytes are written, as the reader decides it before its first
// byte is read.
enum class ListEncoding {
    Windows1254, // the list's own code page: bytes as they are
    Utf8,        // converted to the same Windows-1254 characters
    // Two bytes per character (Notepad's "Unicode"): not read as text. Lines
    // are still cut at the byte 10, so their columns mean nothing.
    Utf16LittleEndian,
    Utf16BigEndian,
};

// The UTF-16 byte order of a file that starts with these bytes: a byte-order
// mark (FF FE, FE FF), or, without one, NUL bytes in more than half of the
// byte pairs at one position of the pair and hardly any at the other, as
// text of Latin letters, digits and spaces has in UTF-16. Nothing when the
// start reads as neither.
std::optional<ListEncoding> utf16EncodingOf(std::string_view start);

// Sequential reader of the stock list.
//
// Lines end at a line feed (10), consumed with the line. Every carriage return
// (13) is dropped wherever it stands, so CR LF and LF both end a line and a CR
// alone does not. A Ctrl-Z (26) as the first byte of a line ends the data: it
// is never consumed, atEnd stays true and readLine gives empty lines from
// there on. A Ctrl-Z inside a line ends that line's text; the rest of the line
// up to its line feed is skipped and reading goes on with the next line. The
// last line may lack its line feed.
//
// Lines are returned whole unless a line limit is set (setLineLimit): a line
// then keeps its first `limit` characters, counted as the columns count them
// (carriage returns dropped, a UTF-8 list's characters converted), and the
// rest of it up to its line feed is read and dropped, as after a Ctrl-Z.
//
// Encoding: the list is Windows-1254, and its bytes are returned as they are.
// A list saved as UTF-8 (by a Linux editor, say) is returned as the same
// characters in Windows-1254: one that starts with the UTF-8 byte-order mark,
// or that is well-formed UTF-8 and holds at least one multi-byte sequence, has
// each line converted (cp1254FromUtf8: a character the code page lacks becomes
// '?') before the carriage return rule is applied, so columns count
// characters, not bytes. The byte-order mark is not text. Whichever applies is
// decided once per file, before its first byte is read, by a pass over the
// file through the same buffer. bytesConsumed and fileSize count the file's
// bytes either way. A list saved as UTF-16 is told by its first bytes
// (utf16EncodingOf) and read as bytes; encoding() says so, and the run refuses
// it.
//
// The file is read through one fixed buffer, so memory stays flat whatever its
// size; only the line being returned is held, whole or up to the line limit,
// so with a limit memory stays flat whatever the lines' length too.
//
// open() notes the file's identity, size and modification time, so that
// changedSinceOpen() can tell whether the list was written, cut, replaced or
// removed while it was read.
//
// open() shares the file with readers only, as far as the system's locks
// allow (platform::File::openForSharedReading): on Linux a program holding a
// write lock makes open() fail, and a program asking for one while the file
// is open is refused.
class StockListFile {
public:
    static constexpr std::size_t kDefaultBufferSize = 64 * 1024;

    explicit StockListFile(std::size_t bufferSize = kDefaultBufferSize);
    ~StockListFile();
    StockListFile(const StockListFile&) = delete;
    StockListFile& operator=(const StockListFile&) = delete;
    StockListFile(StockListFile&& other) noexcept;
    StockListFile& operator=(StockListFile&& other) noexcept;

    // Why the last open() failed: None, NoPermission (the user may not read
    // it), HeldForWriting (another program holds a write lock on it),
    // NotRegularFile (a directory, a FIFO, a device...) or Other (any other
    // system error, openErrno()).
    using OpenFailure = platform::File::OpenFailure;

    // Opens path for reading. False when it cannot: missing, no permission,
    // not a regular file, or locked for writing by another open; openFailure()
    // and openErrno() say why. An open file is closed first.
    bool open(const std::string& path);
    OpenFailure openFailure() const noexcept { return openFailure_; }
    // The system's error code of the failed call; 0 when there was none (a
    // file that is not a regular one).
    int openErrno() const noexcept { return openErrno_; }

    // How the open file is written; decides it, like the first read, when
    // that has not happened yet. Throws IoError on a read error.
    ListEncoding encoding();

    // Goes back to the first line of the open file, as open() left it: the
    // encoding stays decided and the line limit set. The file's identity for
    // changedSinceOpen() is the one open() noted. Throws IoError.
    void rewind();

    // True when no byte is left or the next byte is a Ctrl-Z (26). Throws
    // IoError on a read error.
    bool atEnd();

    // The next line's text by the rules above; empty at the end. Throws
    // IoError on a read error.
    std::string readLine();

    // The most characters a line keeps from now on; 0 (the default): no
    // limit. Kept across open().
    void setLineLimit(std::size_t characters) noexcept { lineLimit_ = characters; }
    std::size_t lineLimit() const noexcept { return lineLimit_; }

    // True when the open file no longer is as open() found it: its size or
    // modification time (to the nanosecond) changed, growing at its end
    // included, or its path now names another file or none. False when no
    // file is open.
    bool changedSinceOpen() const noexcept;

    void close() noexcept;
    bool isOpen() const noexcept { return file_.isOpen(); }

    // Bytes of the file consumed so far, for a progress display.
    std::uint64_t bytesConsumed() const noexcept { return consumed_; }
    // Size of the file when it was opened.
    std::uint64_t fileSize() const noexcept { return fileSize_; }

private:
    // Makes at least one unread byte available; false at the end of the file.
    bool fill();
    // Reads the next piece of the file into the buffer; 0 at its end.
    std::size_t readChunk();
    // Reads the file once to decide whether it is UTF-8, then goes back to
    // its start, past a byte-order mark.
    void decideEncoding();
    // Adds the text of a line (no line feed or Ctrl-Z in it) to line, up to
    // the line limit; true once line holds lineLimit_ characters.
    bool keepText(std::string& line, const char* text, std::size_t length);
    // The end of a line's text for keepText: a UTF-8 sequence still open
    // becomes '?'.
    void endText(std::string& line);

    platform::File file_;
    std::size_t bufferSize_;
    std::unique_ptr<char[]> buffer_;
    std::size_t begin_ = 0; // first unread byte of buffer_
    std::size_t end_ = 0;   // one past the last byte read into buffer_
    bool eof_ = false;
    bool encodingDecided_ = false;
    bool utf8_ = false; // lines are converted from UTF-8
    ListEncoding encoding_ = ListEncoding::Windows1254;
    std::uint64_t textStart_ = 0; // the first byte of text: past a byte-order mark
    OpenFailure openFailure_ = OpenFailure::None;
    int openErrno_ = 0;
    std::uint64_t consumed_ = 0;
    std::uint64_t fileSize_ = 0;
    std::size_t lineLimit_ = 0;
    Utf8Decoder decoder_; // a UTF-8 line's characters, with a line limit
    std::string path_;
    platform::FileIdentity opened_; // what open() found, for changedSinceOpen()
};

} // namespace tesvira
