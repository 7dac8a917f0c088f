// Windows-1254 and UTF-8: the converters, the scan that tells a UTF-8 text,
// and errors' texts, UTF-8 from every source.
#include "dbaccess/Cp1254.h"
#include "dbaccess/Database.h"
#include "dbaccess/Error.h"
#include "dbaccess/FbClient.h"

#include "support/Sql.h"
#include "support/TempDir.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace tesvira {
namespace {

struct DecodeCase {
    const char* name;
    std::string utf8;
    std::string cp1254;
};

std::vector<DecodeCase> decodeCases() {
    return {
        {"Turkish letters", "İĞÜŞÖÇ ığüşöç", "\xDD\xD0\xDC\xDE\xD6\xC7 \xFD\xF0\xFC\xFE\xF6\xE7"},
        {"Windows-1254's own punctuation", "€‚…‰“”•–—™", "\x80\x82\x85\x89\x93\x94\x95\x96\x97\x99"},
        {"Latin-1 letters the code page keeps", "ÀÑØßàñøÿ", "\xC0\xD1\xD8\xDF\xE0\xF1\xF8\xFF"},
        {"characters the code page lacks", "→ə😀Ā\xEF\xBB\xBF", "?????"},
        {"ASCII and controls pass", std::string("a\r\n\x1a\0z", 6), std::string("a\r\n\x1a\0z", 6)},
        {"a lone continuation byte", "a\x80z", "a?z"},
        {"a cut sequence is one ?", "\xE2\x82z\xF0\x9F\x98", "?z?"},
        {"overlong forms never give ASCII", "\xC0\x8A\xC1\xBF\xE0\x80\x8A", "???????"},
        {"a surrogate", "\xED\xA0\x80", "???"},
        {"past U+10FFFF", "\xF4\x90\x80\x80\xF5\x80", "??????"},
        {"a sequence cut by a line feed", "\xC5\n\x9F", "?\n?"},
    };
}

TEST(Cp1254FromUtf8, DecodesOnlyWellFormedUtf8AndNeverMakesUpAsciiBytes) {
    for (const DecodeCase& c : decodeCases()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cp1254FromUtf8(c.utf8), c.cp1254);
    }
}

// The decoder fed a byte at a time gives the same characters, and is ready
// for the next text after finish().
TEST(Utf8Decoder, GivesByteByByteWhatCp1254FromUtf8GivesForTheWhole) {
    Utf8Decoder decoder;
    for (const DecodeCase& c : decodeCases()) {
        SCOPED_TRACE(c.name);
        std::string out;
        char given[2];
        for (const char byte : c.utf8) out.append(given, static_cast<std::size_t>(decoder.push(byte, given)));
        out.append(given, static_cast<std::size_t>(decoder.finish(given)));
        EXPECT_EQ(out, c.cp1254);
        EXPECT_TRUE(decoder.idle());
    }
}

TEST(Cp1254FromUtf8, EveryAssignedByteComesBackFromItsUtf8) {
    for (int b = 0; b < 256; ++b) {
        const std::string byte(1, static_cast<char>(b));
        const std::string utf8 = utf8FromCp1254(byte);
        if (utf8 == "\xEF\xBF\xBD") continue; // one of the five unassigned bytes
        EXPECT_EQ(cp1254FromUtf8(utf8), byte) << b;
    }
}

// Whether a text fed in pieces is read as UTF-8, with every split of it.
TEST(Utf8Scan, TellsAUtf8TextWhereverItsPiecesAreCut) {
    struct Case {
        const char* name;
        std::string text;
        bool byteOrderMark;
        bool wellFormed;
        bool multiByte;
        bool readsAsUtf8;
    };
    const Case cases[] = {
        {"empty", "", false, true, false, false},
        {"ASCII only", "KREM 8,00\r\n", false, true, false, false},
        {"UTF-8 Turkish letters", "ŞURUP ığ\r\n", false, true, true, true},
        {"a 4-byte character", "a😀", false, true, true, true},
        {"byte-order mark only", "\xEF\xBB\xBF", true, true, true, true},
        {"byte-order mark, then Windows-1254", "\xEF\xBB\xBF\xDE\xFE", true, false, true, true},
        {"Windows-1254 Turkish letters", "\xDEURUP \xFD\xF0", false, false, false, false},
        {"well-formed up to the last byte", "ş\xFE", false, false, true, false},
        {"cut at the end", "ş\xC5", false, false, true, false},
        {"overlong", "ş\xC0\xAF", false, false, true, false},
        {"surrogate", "ş\xED\xA0\x80", false, false, true, false},
        {"byte-order mark later on", "a\xEF\xBB\xBF", false, true, true, true},
    };
    for (const Case& c : cases) {
        for (std::size_t first = 0; first <= c.text.size(); ++first) {
            for (std::size_t second = first; second <= c.text.size(); ++second) {
                SCOPED_TRACE(std::string(c.name) + ", cut at " + std::to_string(first) + " and " +
                             std::to_string(second));
                Utf8Scan scan;
                scan.feed(std::string_view(c.text).substr(0, first));
                scan.feed(std::string_view(c.text).substr(first, second - first));
                scan.feed(std::string_view(c.text).substr(second));
                EXPECT_EQ(scan.startsWithByteOrderMark(), c.byteOrderMark);
                EXPECT_EQ(scan.isWellFormed(), c.wellFormed);
                if (c.wellFormed) {
                    EXPECT_EQ(scan.hasMultiByteSequence(), c.multiByte);
                }
                EXPECT_EQ(scan.readsAsUtf8(), c.readsAsUtf8);
            }
        }
    }
}

TEST(Utf8Scan, IsSettledOnceMoreTextCannotChangeTheOutcome) {
    Utf8Scan marked;
    marked.feed("\xEF\xBB");
    EXPECT_FALSE(marked.isSettled());
    marked.feed("\xBF");
    EXPECT_TRUE(marked.isSettled());

    Utf8Scan windows;
    windows.feed("\xDE");
    EXPECT_FALSE(windows.isSettled()); // the first three bytes are not all known yet
    windows.feed("ab");
    EXPECT_TRUE(windows.isSettled());
    EXPECT_FALSE(windows.readsAsUtf8());

    Utf8Scan wellFormed;
    wellFormed.feed("ş ç ğ");
    EXPECT_FALSE(wellFormed.isSettled()); // a later byte may still be Windows-1254
}

// Every error's text is UTF-8 wherever it comes from: the database's own
// text (through the WIN1254 connection), a failed attach naming a file with
// Turkish letters (before any connection character set applies), the
// system's text on a library that cannot be loaded (under the Turkish locale).
TEST(ErrorText, IsUtf8WhereverItComesFrom) {
    test::TempDir dir;
    const std::string database = dir.file("eczane.fdb");
    test::createDatabase(database);
    test::Sql sql(database);
    sql.exec(cp1254FromUtf8("CREATE EXCEPTION E_SISE 'Şişe kırık: ğüşıöç İĞÜŞÖÇ'"));
    const std::string missingDatabase = dir.file("Eczane Şubesi/İLAÇ.FDB");
    const std::string missingLibrary = dir.file("Kütüphane Şğİ/libfbclient.so.2");
    struct Case {
        const char* name;
        std::function<void()> fail;
        std::string shown;
    };
    const Case cases[] = {
        {"the database's text", [&] { sql.exec("EXECUTE BLOCK AS BEGIN EXCEPTION E_SISE; END"); },
         "Şişe kırık: ğüşıöç İĞÜŞÖÇ"},
        {"a failed attach",
         [&] {
             Database(test::client(), {missingDatabase, ""}).connect();
         },
         missingDatabase},
        {"the system's text", [&] { FbClient missing(missingLibrary); }, missingLibrary},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.fail();
            ADD_FAILURE() << "did not fail";
        } catch (const Error& error) {
            const std::string text = error.what();
            EXPECT_NE(text.find(c.shown), std::string::npos) << text;
            EXPECT_EQ(utf8FromCp1254(cp1254FromUtf8(text)), text) << "not UTF-8 a Turkish reader can see: " << text;
        }
    }
}

} // namespace
} // namespace tesvira
