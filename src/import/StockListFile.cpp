/*
 * Cuts the stock list into lines through one buffer, those of a UTF-8 list converted to
 * Windows-1254. open() only takes the file and resets the state; the first fill() or encoding()
 * settles the encoding, and its UTF-8 test uses the same buffer and seeks back afterwards.
 * readLine() gets bytes from fill(), cuts them at line feeds and Ctrl-Z and passes the pieces to
 * keepText(). begin_ and end_ bound the unread bytes, and consumed_ moves on with begin_.
 */
#include "import/StockListFile.h"

#include "dbaccess/Cp1254.h"
#include "platform/SystemErrorText.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace tesvira {

namespace {

constexpr char kLineFeed = '\n';
constexpr char kCarriageReturn = '\r';
constexpr char kEndOfData = 26; // Ctrl-Z

std::string ioErrorMessage(int code, std::string_view operation) {
    std::string message = "I/O error " + std::to_string(code);
    if (!operation.empty()) {
        message += ' ';
        message += operation;
    }
    message += " (" + platform::systemErrorTextInEnglish(code) + ")";
    return message;
}

// Appends text to line, leaving out every carriage return, until line holds
// limit characters (0: no limit); true once it does.
bool appendWithoutCarriageReturns(std::string& line, const char* text, std::size_t length, std::size_t limit) {
    while (length > 0) {
        const void* found = std::memchr(text, kCarriageReturn, length);
        const std::size_t run =
            found != nullptr ? static_cast<std::size_t>(static_cast<const char*>(found) - text) : length;
        // The room left cannot wrap below zero: the function returns once the line is full, and
        // readLine passes no more text after that. With limit 5, "AB", CR, "CDEF" gives "AB", then
        // min(4, 3) characters, so "ABCDE".
        line.append(text, limit > 0 ? std::min(run, limit - line.size()) : run);
        if (limit > 0 && line.size() == limit) return true;
        if (found == nullptr) return false;
        text += run + 1;
        length -= run + 1;
    }
    return limit > 0 && line.size() == limit;
}

// A UTF-8 byte-order mark opens a list saved as UTF-8; it is not text.
constexpr std::uint64_t kByteOrderMarkSize = 3;
// The bytes at the file's start that tell UTF-16 without a byte-order mark.
constexpr std::size_t kUtf16Sample = 4096;

} // namespace

std::optional<ListEncoding> utf16EncodingOf(std::string_view start) {
    if (start.size() >= 2) {
        const auto first = static_cast<unsigned char>(start[0]);
        const auto second = static_cast<unsigned char>(start[1]);
        if (first == 0xFF && second == 0xFE) return ListEncoding::Utf16LittleEndian;
        if (first == 0xFE && second == 0xFF) return ListEncoding::Utf16BigEndian;
    }
    const std::size_t pairs = start.size() / 2;
    std::size_t zeroFirst = 0;  // NUL as the first byte of a pair: the high byte of big-endian text
    std::size_t zeroSecond = 0; // NUL as the second byte: the high byte of little-endian text
    for (std::size_t i = 0; i + 1 < start.size(); i += 2) {
        if (start[i] == '\0') ++zeroFirst;
        if (start[i + 1] == '\0') ++zeroSecond;
    }
    // "AB12" in little-endian UTF-16 has 4 pairs and a NUL second in each: 8 > 4 and 0 < 4, so it
    // matches. A start full of NULs counts the same at both positions and fails the second test;
    // an empty one fails the first, 0 > 0.
    if (zeroSecond * 2 > pairs && zeroFirst * 8 < zeroSecond) return ListEncoding::Utf16LittleEndian;
    if (zeroFirst * 2 > pairs && zeroSecond * 8 < zeroFirst) return ListEncoding::Utf16BigEndian;
    return std::nullopt;
}

bool stockListExists(const std::string& path) { return platform::isRegularFile(path); }

IoError::IoError(int code, std::string_view operation) : SystemError(ioErrorMessage(code, operation)), code_(code) {}

// A read into a buffer of 0 bytes would give 0 bytes, which fill() takes for the end of the file.
StockListFile::StockListFile(std::size_t bufferSize) : bufferSize_(bufferSize > 0 ? bufferSize : 1) {}

StockListFile::~StockListFile() { close(); }

// The source loses its buffer, so its begin_ and end_ must become 0 too, or fill() would report
// unread bytes in a null buffer. It keeps bufferSize_, with which open() allocates a new one.
StockListFile::StockListFile(StockListFile&& other) noexcept
    : file_(std::move(other.file_)), bufferSize_(other.bufferSize_), buffer_(std::move(other.buffer_)),
      begin_(std::exchange(other.begin_, 0)), end_(std::exchange(other.end_, 0)),
      eof_(std::exchange(other.eof_, false)), encodingDecided_(std::exchange(other.encodingDecided_, false)),
      utf8_(std::exchange(other.utf8_, false)), encoding_(std::exchange(other.encoding_, ListEncoding::Windows1254)),
      textStart_(std::exchange(other.textStart_, 0)), openFailure_(other.openFailure_), openErrno_(other.openErrno_),
      consumed_(std::exchange(other.consumed_, 0)), fileSize_(std::exchange(other.fileSize_, 0)),
      lineLimit_(other.lineLimit_), decoder_(std::exchange(other.decoder_, Utf8Decoder())),
      path_(std::move(other.path_)), opened_(std::exchange(other.opened_, platform::FileIdentity())) {}

StockListFile& StockListFile::operator=(StockListFile&& other) noexcept {
    if (this != &other) {
        close();
        file_ = std::move(other.file_);
        bufferSize_ = other.bufferSize_;
        buffer_ = std::move(other.buffer_);
        begin_ = std::exchange(other.begin_, 0);
        end_ = std::exchange(other.end_, 0);
        eof_ = std::exchange(other.eof_, false);
        encodingDecided_ = std::exchange(other.encodingDecided_, false);
        utf8_ = std::exchange(other.utf8_, false);
        encoding_ = std::exchange(other.encoding_, ListEncoding::Windows1254);
        textStart_ = std::exchange(other.textStart_, 0);
        openFailure_ = other.openFailure_;
        openErrno_ = other.openErrno_;
        consumed_ = std::exchange(other.consumed_, 0);
        fileSize_ = std::exchange(other.fileSize_, 0);
        lineLimit_ = other.lineLimit_;
        decoder_ = std::exchange(other.decoder_, Utf8Decoder());
        path_ = std::move(other.path_);
        opened_ = std::exchange(other.opened_, platform::FileIdentity());
    }
    return *this;
}

bool StockListFile::open(const std::string& path) {
    close();
    platform::FileIdentity identity;
    openFailure_ = file_.openForSharedReading(path, openErrno_, identity);
    if (openFailure_ != OpenFailure::None) return false;

    if (!buffer_) buffer_ = std::make_unique<char[]>(bufferSize_);
    begin_ = 0;
    end_ = 0;
    eof_ = false;
    encodingDecided_ = false;
    utf8_ = false;
    encoding_ = ListEncoding::Windows1254;
    textStart_ = 0;
    consumed_ = 0;
    fileSize_ = identity.size;
    decoder_ = Utf8Decoder();
    path_ = path;
    opened_ = identity;
    return true;
}

bool StockListFile::changedSinceOpen() const noexcept {
    if (!file_.isOpen()) return false;
    const std::optional<platform::FileIdentity> now = file_.identity();
    // The open file shows writing and cutting, but a list replaced by renaming another over it
    // leaves the open file as it was; only looking up the path again tells that. An identity that
    // cannot be read counts as a change.
    if (!now || !now->sameContent(opened_)) return true;
    const std::optional<platform::FileIdentity> named = platform::identityOf(path_);
    return !named || !named->sameFile(opened_);
}

void StockListFile::close() noexcept {
    file_.close(); // releases its locks
    begin_ = 0;
    end_ = 0;
    // Makes atEnd() true and readLine() empty until the next open().
    eof_ = true;
}

// Overwrites the buffer from its start and leaves begin_ and end_ alone, so it may run only when
// no unread byte is left.
std::size_t StockListFile::readChunk() {
    const platform::IoResult got = file_.read(buffer_.get(), bufferSize_);
    if (got.error != 0) throw IoError(got.error, "reading the stock list");
    return got.bytes;
}
void StockListFile::decideEncoding() {
    encodingDecided_ = true;
    char start[kUtf16Sample];
    std::size_t sampled = 0;
    while (sampled < sizeof start) {
        const platform::IoResult got = file_.readAt(sampled, start + sampled, sizeof start - sampled);
        if (got.error != 0) throw IoError(got.error, "reading the stock list");
        if (got.bytes == 0) break;
        sampled += got.bytes;
    }
    if (const std::optional<ListEncoding> utf16 = utf16EncodingOf(std::string_view(start, sampled))) {
        encoding_ = *utf16;
        // No seek on this way out: the sequential reads must still stand at the start of the file,
        // which is why the sample is taken with readAt. A byte-order mark stays in the first line.
        return;
    }

    Utf8Scan scan;
    while (!scan.isSettled()) {
        const std::size_t got = readChunk();
        if (got == 0) break;
        scan.feed(std::string_view(buffer_.get(), got));
    }
    utf8_ = scan.readsAsUtf8();
    encoding_ = utf8_ ? ListEncoding::Utf8 : ListEncoding::Windows1254;
    textStart_ = scan.startsWithByteOrderMark() ? kByteOrderMarkSize : 0;
    // The scan has moved the reading position, so the text is read again from its start. Counting
    // a skipped mark as consumed lets bytesConsumed() still reach fileSize() at the end.
    if (const int error = file_.seek(textStart_)) throw IoError(error, "reading the stock list");
    consumed_ = textStart_;
}

ListEncoding StockListFile::encoding() {
    if (file_.isOpen() && !encodingDecided_) decideEncoding();
    return encoding_;
}

void StockListFile::rewind() {
    if (!file_.isOpen()) return;
    if (!encodingDecided_) return; // nothing read yet
    if (const int error = file_.seek(textStart_)) throw IoError(error, "reading the stock list");
    begin_ = 0;
    end_ = 0;
    eof_ = false;
    consumed_ = textStart_;
    decoder_ = Utf8Decoder();
}

bool StockListFile::fill() {
    if (begin_ < end_) return true;
    if (eof_ || !file_.isOpen()) return false;
    // Must come before the chunk is read, since the scan uses the same buffer and moves the
    // reading position.
    if (!encodingDecided_) decideEncoding();
    const std::size_t got = readChunk();
    if (got == 0) {
        eof_ = true;
        return false;
    }
    begin_ = 0;
    end_ = got;
    return true;
}

// The order matters: buffer_[begin_] is an unread byte only after fill() returned true. A Ctrl-Z
// means the end only at a line's start, which is where readLine() leaves begin_.
bool StockListFile::atEnd() { return !fill() || buffer_[begin_] == kEndOfData; }

bool StockListFile::keepText(std::string& line, const char* text, std::size_t length) {
    if (!utf8_) return appendWithoutCarriageReturns(line, text, length, lineLimit_);
    // Without a limit a UTF-8 line keeps its bytes, carriage returns
    // included, and is converted whole: the rule applies to the converted
    // text.
    if (lineLimit_ == 0) {
        line.append(text, length);
        return false;
    }
    // With one its characters are converted as they come, so that only the
    // characters kept are held.
    std::size_t i = 0;
    while (i < length) {
        // A sequence can be split between two buffers. Its remaining bytes then have to go to the
        // decoder before plain runs are looked for again.
        if (decoder_.idle()) {
            // A run of ASCII bytes but CR is its own characters.
            const std::size_t room = lineLimit_ - line.size();
            std::size_t run = 0;
            while (run < room && i + run < length && static_cast<unsigned char>(text[i + run]) < 0x80 &&
                   text[i + run] != kCarriageReturn)
                ++run;
            line.append(text + i, run);
            i += run;
            if (line.size() == lineLimit_) return true;
            if (i == length) break;
        }
        char given[2];
        // A byte gives no character while its sequence is open, and at most two. With limit 3, the
        // bytes 61 C5 9F 62 give "a" as a run, nothing for C5, one character for 9F, and "b",
        // which fills the line: three characters from four bytes.
        const int count = decoder_.push(text[i++], given);
        for (int k = 0; k < count; ++k) {
            if (given[k] == kCarriageReturn) continue;
            line += given[k];
            if (line.size() == lineLimit_) return true;
        }
    }
    return false;
}

void StockListFile::endText(std::string& line) {
    char given[1];
    // Only the limited way leaves a sequence in the decoder; without a limit readLine() converts
    // the whole line itself.
    if (utf8_ && lineLimit_ > 0 && decoder_.finish(given) > 0 && line.size() < lineLimit_) line += given[0];
}

std::string StockListFile::readLine() {
    std::string line;
    // A blank line gives an empty string as well, so a caller tells the end by atEnd(), not by the
    // result.
    if (atEnd()) return line;

    // A line cut at its limit never reaches endText(), so whatever the decoder still holds must
    // not run into this line.
    decoder_ = Utf8Decoder();
    bool skipping = false; // after a Ctrl-Z inside the line, or once it holds lineLimit_ characters
    while (fill()) {
        const char* start = buffer_.get() + begin_;
        const std::size_t available = end_ - begin_;
        // Searching the raw bytes is right for UTF-8 too: the bytes of a multi-byte sequence are
        // all 128 or above, so none of them can pass for a line feed, CR or Ctrl-Z.
        const void* lineFeed = std::memchr(start, kLineFeed, available);
        const std::size_t segment =
            lineFeed != nullptr ? static_cast<std::size_t>(static_cast<const char*>(lineFeed) - start) : available;
        if (!skipping) {
            const void* endOfData = std::memchr(start, kEndOfData, segment);
            const std::size_t text =
                endOfData != nullptr ? static_cast<std::size_t>(static_cast<const char*>(endOfData) - start) : segment;
            skipping = keepText(line, start, text);
            if (!skipping && endOfData != nullptr) {
                endText(line);
                skipping = true;
            }
        }
        // Counts the whole segment, skipped text included. For "12", Ctrl-Z, "xx", line feed, the
        // line is "12" but 6 bytes are consumed, so the next call starts on the next line.
        const std::size_t used = segment + (lineFeed != nullptr ? 1 : 0);
        begin_ += used;
        consumed_ += used;
        if (lineFeed != nullptr) break;
    }
    if (!skipping) endText(line);
    if (utf8_ && lineLimit_ == 0) {
        // Converted only now, when the line is whole, because a single piece may end inside a
        // sequence.
        line = cp1254FromUtf8(line);
        std::erase(line, kCarriageReturn);
    }
    return line;
}

} // namespace tesvira
