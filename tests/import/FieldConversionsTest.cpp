/*
 * Pins down how number and date texts are converted, first with tables of texts and exact results,
 * then with whole calendar years and random texts. Expected dates are written as year, month and
 * day and turned into day counts by oleDayCount, so that function is first tested against literal
 * counts; an error there would otherwise shift both sides of a comparison alike. The three
 * settings objects are shared by the tests and differ only in date order. The current year is
 * passed in, so no result depends on the clock.
 */
#include "import/FieldConversions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace tesvira {
namespace {

using Order = RegionalSettings::DateOrder;

const RegionalSettings kDayMonthYear{Order::DayMonthYear};
const RegionalSettings kMonthDayYear{Order::MonthDayYear};
const RegionalSettings kYearMonthDay{Order::YearMonthDay};

const RegionalSettings kAllSettings[] = {kDayMonthYear, kMonthDayYear, kYearMonthDay};

// ---------------------------------------------------------------------------
// parseNumberField

struct NumberCase {
    // Ends at its first zero byte, so a text with a zero byte inside can't be written in this
    // table; the random texts at the end may hold them.
    const char* text;
    double expected;
};

// The settings must not change any of these: ',' and '.' both act as the
// decimal point whatever the settings say.
const NumberCase kNumberCases[] = {
    {" 18", 18},
    {"8,5", 8.5},
    {"8.5", 8.5},
    {"%18", 18},
    {"-5", 5},
    {"1.234,56", 0},
    {"", 0},
    {"5,", 5},
    {",5", 0.5},
    // Other bytes than digits and the two points are dropped, wherever they are.
    {"18 %", 18},
    {"+3,25", 3.25},
    {"1 234", 1234},
    {"\t 7\r\n", 7},
    {"\xA0"
     "18\xFE",
     18},
    {"12e3", 123},
    {"KDV", 0},
    {"   ", 0},
    {",", 0},
    {"1.2.3", 0},
    {"1,,", 0},
    {"007", 7},
    {"0000000000,5", 0.5},
    // Must be the nearest double, as the compiler reads the same literal.
    {"0,1", 0.1},
    {"125,40", 125.4},
    {"0.3", 0.3},
    {"123456,7891", 123456.7891},
    {"9999999999", 9999999999.0},
    {",0000000001", 1e-10},
    {"  25,00   ", 25},
};

TEST(ParseNumberFieldTest, ReadsTheSameUnderEverySetting) {
    for (const RegionalSettings& settings : kAllSettings) {
        for (const NumberCase& c : kNumberCases) {
            SCOPED_TRACE(std::string("text '") + c.text + "', date order " +
                         std::to_string(static_cast<int>(settings.dateOrder)));
            // Compares exactly, with no tolerance: a result one step away from the nearest double
            // fails. EXPECT rather than ASSERT lets the remaining cases run after a failure.
            EXPECT_EQ(parseNumberField(c.text, settings), c.expected);
        }
    }
}

// EXPECT_DOUBLE_EQ accepts a few units in the last place, which is all that is asked of texts with
// this many digits. The results that must be 0 are compared exactly.
TEST(ParseNumberFieldTest, LongAndHugeTexts) {
    // Beyond the exact range: close to the true value, and 0 when no double holds it.
    EXPECT_DOUBLE_EQ(parseNumberField("12345678901234567890123", kDayMonthYear), 1.2345678901234568e22);
    EXPECT_DOUBLE_EQ(parseNumberField("0,000000000000000000000000012345678901234567", kDayMonthYear),
                     1.2345678901234567e-26);
    // This is 1e400, above the largest double of about 1.8e308: the result must be 0, not
    // infinity.
    EXPECT_EQ(parseNumberField("1" + std::string(400, '0'), kDayMonthYear), 0.0);
    // The other end: 1e-501 is below the smallest positive double, about 4.9e-324.
    EXPECT_EQ(parseNumberField("," + std::string(500, '0') + "1", kDayMonthYear), 0.0);
    // 300 digits alone are no reason for 0: the value is just under 1e300, which a double holds.
    EXPECT_DOUBLE_EQ(parseNumberField(std::string(300, '9'), kDayMonthYear), 1e300);
}

// ---------------------------------------------------------------------------
// parseDateField

struct Day {
    int year = 0; // 0: the text is no date
    int month = 0;
    int day = 0;
};
constexpr Day kNoDate{};

// Keeps oleDayCount from being called with month 0 and day 0. The day 30 December 1899 also counts
// as 0, so a table row with that day could not tell a read date from a refused one.
double expectedCount(const Day& d) {
    return d.year == 0 ? 0.0 : static_cast<double>(oleDayCount(d.year, d.month, d.day));
}

// Day 0 is 30 December 1899 and earlier days are negative. 1 March 1900 is 61 because 1 January is
// 2 and January and February add 31 + 28: 1900 is no leap year here.
TEST(OleDayCountTest, KnownDays) {
    struct {
        Day day;
        long long count;
    } const cases[] = {
        {{1899, 12, 30}, 0},   {{1900, 1, 1}, 2},      {{1900, 3, 1}, 61},
        {{2008, 2, 1}, 39479}, {{2024, 2, 29}, 45351}, {{1582, 10, 15}, -115858},
        {{8, 2, 1}, -691006},  {{1, 1, 1}, -693593},   {{9999, 12, 31}, 2958465},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.day.year) + "-" + std::to_string(c.day.month) + "-" + std::to_string(c.day.day));
        EXPECT_EQ(oleDayCount(c.day.year, c.day.month, c.day.day), c.count);
    }
}

// One text read under each of the three orders, current year 2024 (two-digit
// years fall in 1974..2073).
struct DateCase {
    const char* text;
    Day dayMonthYear;
    Day monthDayYear;
    Day yearMonthDay;
};

// Groups of digits are assigned by the order and never swapped to make a date fit. With the year
// first, "1.2.08" is year 1, widened to 2001, month 2, day 8, while "01.02.2008" fails because
// 2008 would be the day. After three groups one further byte is accepted and a second one refuses
// the text; after two groups even one is too many. A year group of up to two digits is widened to
// the window, a longer one is taken as it stands: "1.2.8" gives 2008, "1.2.008" the year 8.
const DateCase kDateCases[] = {
    {"01.02.2008", {2008, 2, 1}, {2008, 1, 2}, kNoDate},
    {"01/02/2008", {2008, 2, 1}, {2008, 1, 2}, kNoDate},
    {"01-02-2008", {2008, 2, 1}, {2008, 1, 2}, kNoDate},
    {"1a2b2008", {2008, 2, 1}, {2008, 1, 2}, kNoDate},
    {"1.2.08", {2008, 2, 1}, {2008, 1, 2}, {2001, 2, 8}},
    {"01.02.2008.", {2008, 2, 1}, {2008, 1, 2}, kNoDate},
    {"1.2.2008 ", {2008, 2, 1}, {2008, 1, 2}, kNoDate},
    {"1.2.2008\xFF", {2008, 2, 1}, {2008, 1, 2}, kNoDate},
    {" 1.2.2008", kNoDate, kNoDate, kNoDate},
    {"1.2.2008  ", kNoDate, kNoDate, kNoDate},
    {"1.2.2008.5", kNoDate, kNoDate, kNoDate},
    {"1..2.2008", kNoDate, kNoDate, kNoDate},
    {"31.02.2008", kNoDate, kNoDate, kNoDate},
    {"20080201", kNoDate, kNoDate, kNoDate},
    {"2008", kNoDate, kNoDate, kNoDate},
    {"", kNoDate, kNoDate, kNoDate},
    {".", kNoDate, kNoDate, kNoDate},
    // Two groups: day and month of the current year; year-first takes month, day.
    {"1.2", {2024, 2, 1}, {2024, 1, 2}, {2024, 1, 2}},
    {"29.2", {2024, 2, 29}, kNoDate, kNoDate},
    {"1.2.", kNoDate, kNoDate, kNoDate},
    // Group lengths: leading zeros count toward the length, not the value.
    {"1.2.02008", {2008, 2, 1}, {2008, 1, 2}, kNoDate},
    {"1.2.008", {8, 2, 1}, {8, 1, 2}, {2001, 2, 8}},
    {"1.2.0008", {8, 2, 1}, {8, 1, 2}, {2001, 2, 8}},
    {"1.2.8", {2008, 2, 1}, {2008, 1, 2}, {2001, 2, 8}},
    {"1.2.00", {2000, 2, 1}, {2000, 1, 2}, kNoDate},
    {"1.2.0000", kNoDate, kNoDate, kNoDate},
    {"0001.02.2008", {2008, 2, 1}, {2008, 1, 2}, kNoDate},
    {"000000000001.2.2008", {2008, 2, 1}, {2008, 1, 2}, kNoDate},
    {"1.2.9999", {9999, 2, 1}, {9999, 1, 2}, kNoDate},
    {"1.2.10000", kNoDate, kNoDate, kNoDate},
    {"10000.1.1", kNoDate, kNoDate, kNoDate},
    {"2008.02.01", kNoDate, kNoDate, {2008, 2, 1}},
    {"2008-2-1-", kNoDate, kNoDate, {2008, 2, 1}},
    {"08.02.01", {2001, 2, 8}, {2001, 8, 2}, {2008, 2, 1}},
    // Calendar checks.
    {"29.02.2008", {2008, 2, 29}, kNoDate, kNoDate},
    {"29.02.2007", kNoDate, kNoDate, kNoDate},
    {"29.02.1900", kNoDate, kNoDate, kNoDate},
    {"29.02.2000", {2000, 2, 29}, kNoDate, kNoDate},
    {"31.04.2008", kNoDate, kNoDate, kNoDate},
    {"31.12.2008", {2008, 12, 31}, kNoDate, kNoDate},
    {"12.31.2008", kNoDate, {2008, 12, 31}, kNoDate},
    {"0.2.2008", kNoDate, kNoDate, kNoDate},
    {"1.0.2008", kNoDate, kNoDate, kNoDate},
    {"1.13.2008", kNoDate, {2008, 1, 13}, kNoDate},
    {"31.12.73", {2073, 12, 31}, kNoDate, kNoDate},
    {"1.1.74", {1974, 1, 1}, {1974, 1, 1}, kNoDate},
};

TEST(ParseDateFieldTest, ReadsEachOrder) {
    constexpr int kCurrentYear = 2024;
    struct {
        const char* name;
        RegionalSettings settings;
        // Points to the column of DateCase that holds this order's result, so one loop can serve
        // the three orders.
        Day DateCase::*expected;
    } const orders[] = {
        {"day-month-year", kDayMonthYear, &DateCase::dayMonthYear},
        {"month-day-year", kMonthDayYear, &DateCase::monthDayYear},
        {"year-month-day", kYearMonthDay, &DateCase::yearMonthDay},
    };
    for (const auto& order : orders) {
        for (const DateCase& c : kDateCases) {
            SCOPED_TRACE(std::string(order.name) + ", text '" + c.text + "'");
            EXPECT_EQ(parseDateField(c.text, order.settings, kCurrentYear), expectedCount(c.*order.expected));
        }
    }
}

// A negative count is a real date. Code that uses the result must compare it with 0 to find a
// missing date; a test for "<= 0" would lose the days before 30 December 1899.
TEST(ParseDateFieldTest, YearOfEightIsNegative) {
    EXPECT_LT(parseDateField("1.2.008", kDayMonthYear, 2024), 0.0);
    EXPECT_EQ(parseDateField("1.2.008", kDayMonthYear, 2024), -691006.0);
}

// The window runs from 50 years before the current year to 49 after it. In 1958 it is 1908..2007,
// so "08" is 1908; in 1959 it is 1909..2008 and the same text becomes 2008. The pairs sit on both
// sides of such a step. A four-digit year ignores the window, as 2008 does in 1900.
TEST(ParseDateFieldTest, TwoDigitYearWindowFollowsTheCurrentYear) {
    struct {
        const char* text;
        int currentYear;
        int expectedYear;
    } const cases[] = {
        {"1.2.08", 1958, 1908}, {"1.2.08", 1959, 2008}, {"1.2.08", 2024, 2008}, {"1.2.08", 2058, 2008},
        {"1.2.08", 2059, 2108}, {"1.2.73", 2024, 2073}, {"1.2.74", 2024, 1974}, {"1.2.99", 2000, 1999},
        {"1.2.50", 2000, 1950}, {"1.2.49", 2000, 2049}, {"1.2.0", 2024, 2000},  {"1.2.2008", 1900, 2008},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " in " + std::to_string(c.currentYear));
        EXPECT_EQ(parseDateField(c.text, kDayMonthYear, c.currentYear), expectedCount({c.expectedYear, 2, 1}));
    }
    // Two groups take the current year as it is, also at the edges of the range.
    EXPECT_EQ(parseDateField("1.2", kDayMonthYear, 9999), expectedCount({9999, 2, 1}));
    // The year taken from the caller goes through the same checks as a written one: 10000 is out
    // of range, and 2023 below has no 29 February.
    EXPECT_EQ(parseDateField("1.2", kDayMonthYear, 10000), 0.0);
    EXPECT_EQ(parseDateField("29.2", kDayMonthYear, 2023), 0.0);
}

TEST(ParseDateFieldTest, EveryCalendarDayRoundTripsInEachOrder) {
    // Every day of 2000 and 2001 and a spread of others, written in the order of
    // each setting with a four-digit year.
    std::mt19937 random(20080201);
    // The seed repeats the same years from run to run, but the standard leaves the distribution's
    // algorithm open, so another standard library may pick others.
    std::uniform_int_distribution<int> anyYear(1, 9999);
    std::vector<int> years = {2000, 2001};
    for (int i = 0; i < 40; ++i) years.push_back(anyYear(random));
    static constexpr int kDaysInMonth[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    for (const int year : years) {
        const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
        // Each day must be one more than the day before, so a skipped or doubled day shows up at
        // once. Only the start comes from oleDayCount. Subtracting 1 from 1 January avoids asking
        // for a day of year 0 when the year is 1.
        double previous = static_cast<double>(oleDayCount(year, 1, 1)) - 1;
        for (int month = 1; month <= 12; ++month) {
            // The table gives February 29 days; common years are cut to 28 here.
            const int days = month == 2 && !leap ? 28 : kDaysInMonth[month - 1];
            for (int day = 1; day <= days; ++day) {
                char year4[16];
                // The padding to four digits is needed: the year 8 written as "8" would be widened
                // to 2008, while "0008" stays 8.
                std::snprintf(year4, sizeof year4, "%04d", year);
                const std::string y = year4;
                const std::string m = std::to_string(month);
                const std::string d = std::to_string(day);
                const double dmy = parseDateField(d + "." + m + "." + y, kDayMonthYear, 2024);
                // ASSERT stops at the first wrong day, since each later comparison builds on it.
                ASSERT_EQ(dmy, previous + 1) << d << "." << m << "." << y;
                ASSERT_EQ(parseDateField(m + "/" + d + "/" + y, kMonthDayYear, 2024), dmy);
                ASSERT_EQ(parseDateField(y + "-" + m + "-" + d, kYearMonthDay, 2024), dmy);
                previous = dmy;
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Random texts: neither conversion crashes, a number is finite and not
// negative, a date is 0 or a whole day count of 1 January 1 .. 31 December 9999.

TEST(FieldConversionsPropertyTest, RandomTextsGiveSaneValues) {
    std::mt19937 random(1254);
    // Digits are repeated so that they outnumber the separators and groups of several digits are
    // common.
    const std::string alphabet = "0123456789012345678901234567890123456789..,,-/ %\t";
    std::uniform_int_distribution<int> length(0, 24);
    std::uniform_int_distribution<int> pick(0, static_cast<int>(alphabet.size()) - 1);
    std::uniform_int_distribution<int> anyByte(0, 255);
    std::uniform_int_distribution<int> coin(0, 9);
    std::uniform_int_distribution<int> year(1, 9999);
    const double firstDay = static_cast<double>(oleDayCount(1, 1, 1));
    const double lastDay = static_cast<double>(oleDayCount(9999, 12, 31));

    // Counts the texts read as dates. A conversion that returned 0 for everything would pass each
    // check in the loop.
    int dates = 0;
    for (int i = 0; i < 50000; ++i) {
        std::string text(static_cast<std::size_t>(length(random)), '\0');
        // About one byte in ten is drawn from the full range, zero bytes and bytes above 127
        // included; the others come from the alphabet.
        for (char& c : text)
            c = coin(random) == 0 ? static_cast<char>(anyByte(random))
                                  : alphabet[static_cast<std::size_t>(pick(random))];
        const RegionalSettings& settings = kAllSettings[static_cast<std::size_t>(i) % std::size(kAllSettings)];

        const double number = parseNumberField(text, settings);
        ASSERT_TRUE(std::isfinite(number)) << text;
        ASSERT_GE(number, 0.0) << text;

        // A current year near 1 or 9999 puts part of the two-digit window outside the calendar. In
        // 9990 it reaches 10039, so such a year must give 0 and not a count past the last day.
        const double date = parseDateField(text, settings, year(random));
        if (date != 0.0) {
            ++dates;
            ASSERT_EQ(date, std::floor(date)) << text;
            ASSERT_GE(date, firstDay) << text;
            ASSERT_LE(date, lastDay) << text;
        }
    }
    EXPECT_GT(dates, 0); // the texts do reach the date checks
}

} // namespace
} // namespace tesvira
