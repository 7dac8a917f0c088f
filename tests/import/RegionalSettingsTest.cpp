/*
 * Checks how the date order is derived from a Windows-style short date format, from a strftime
 * format, from a name in the settings and from the system locale. The first three are plain text
 * conversions run over tables of cases. The locale tests change environment variables and the
 * process locale, which the whole process shares, so their fixture records the old values and puts
 * them back after each test.
 */
#include "import/RegionalSettings.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <locale.h>
#endif

#include <clocale>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tesvira {
namespace {

using Order = RegionalSettings::DateOrder;

// Letter case does not matter, e counts as a year like y, and the era letter g is passed over: "gg
// E/M/d" is year-first. A format without any field falls back to month-first.
TEST(RegionalSettingsTest, OrderFromShortDateFormat) {
    struct {
        const char* format;
        Order expected;
    } const cases[] = {
        {"dd.MM.yyyy", Order::DayMonthYear}, {"d/M/yy", Order::DayMonthYear},   {"DD.MM.YYYY", Order::DayMonthYear},
        {"M/d/yyyy", Order::MonthDayYear},   {"MM-dd-yy", Order::MonthDayYear}, {"yyyy-MM-dd", Order::YearMonthDay},
        {"YY/MM/DD", Order::YearMonthDay},   {"ee/MM/dd", Order::YearMonthDay}, {"gg E/M/d", Order::YearMonthDay},
        {"", Order::MonthDayYear},           {"/.-", Order::MonthDayYear},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(RegionalSettings::orderFromShortDateFormat(c.format), c.expected);
    }
}

// Date formats as the C library gives them for a locale (D_FMT).
TEST(RegionalSettingsTest, OrderFromStrftimeFormat) {
    // %D stands for %m/%d/%y and %F for %Y-%m-%d, so each names a whole order by itself. Flags and
    // the modifiers E and O sit between the percent sign and the letter and must be skipped.
    struct {
        const char* format;
        Order order;
    } const cases[] = {
        {"%d-%m-%Y", Order::DayMonthYear},    // tr_TR
        {"%m/%d/%y", Order::MonthDayYear},    // C
        {"%d.%m.%Y", Order::DayMonthYear},    // de_DE
        {"%e.%m.%Y", Order::DayMonthYear},    // %e is the day here
        {"%-d/%-m/%Y", Order::DayMonthYear},  // flags
        {"%Od.%Om.%EY", Order::DayMonthYear}, // modifiers
        {"%D", Order::MonthDayYear},           {"%F", Order::YearMonthDay},
        {"%Y年%m月%d日", Order::YearMonthDay}, // literal text beyond ASCII
        {"%a, %d.%m.%Y", Order::DayMonthYear}, // weekday before the date
        {"%b %d, %Y", Order::MonthDayYear},    {"", Order::MonthDayYear},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(RegionalSettings::orderFromStrftimeFormat(c.format), c.order);
    }
}

// Only the three orders are accepted, in any letter case and with nothing added. Other text gives
// nullopt, not a default.
TEST(RegionalSettingsTest, DateOrderNamedBySetting) {
    struct {
        const char* name;
        std::optional<Order> expected;
    } const cases[] = {
        {"DMY", Order::DayMonthYear}, {"MDY", Order::MonthDayYear}, {"YMD", Order::YearMonthDay},
        {"dmy", Order::DayMonthYear}, {"Mdy", Order::MonthDayYear}, {"", std::nullopt},
        {"DM", std::nullopt},         {"DMYY", std::nullopt},       {"YDM", std::nullopt},
        {"D.M.Y", std::nullopt},      {"gün", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RegionalSettings::dateOrderNamed(c.name), c.expected);
    }
}

#ifndef _WIN32
// The locale that the environment names is POSIX's; Windows' date order is
// the user's short date format (platform_windows_tests).

// Sets environment variables for one test and restores them, and the process
// locale, afterwards.
class EnvironmentTest : public ::testing::Test {
protected:
    void setEnv(const char* name, const char* value) {
        const char* old = std::getenv(name);
        // The old value is copied, because setenv may invalidate the pointer from getenv. nullopt
        // records that the variable was not set.
        saved_.emplace_back(name, old != nullptr ? std::optional<std::string>(old) : std::nullopt);
        if (value != nullptr)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }

    // With a null locale setlocale only reports the current one. Its result is copied, since a
    // later call may overwrite it.
    void SetUp() override { savedLocale_ = std::setlocale(LC_ALL, nullptr); }

    void TearDown() override {
        // Undone backwards, because one test may set a variable several times. LC_ALL set to
        // tr_TR.UTF-8 and then to C saves the original first and tr_TR.UTF-8 second; going
        // forwards would leave tr_TR.UTF-8 behind.
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second)
                ::setenv(it->first.c_str(), it->second->c_str(), 1);
            else
                ::unsetenv(it->first.c_str());
        }
        std::setlocale(LC_ALL, savedLocale_.c_str());
    }

    static bool Installed(const char* locale) {
        // Tries to create the locale without touching the process locale.
        locale_t l = newlocale(LC_ALL_MASK, locale, static_cast<locale_t>(0));
        if (l == static_cast<locale_t>(0)) return false;
        freelocale(l);
        return true;
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
    std::string savedLocale_;
};

TEST_F(EnvironmentTest, FromSystemLocaleReadsTheEnvironment) {
    if (!Installed("tr_TR.UTF-8")) GTEST_SKIP() << "tr_TR.UTF-8 is not installed";
    // The process locale is left at "C"; the settings still follow the
    // environment, as the user's desktop sets it.
    std::setlocale(LC_ALL, "C");

    setEnv("LC_ALL", "tr_TR.UTF-8");
    EXPECT_EQ(RegionalSettings::fromSystemLocale().dateOrder, Order::DayMonthYear);

    setEnv("LC_ALL", "C");
    EXPECT_EQ(RegionalSettings::fromSystemLocale().dateOrder, Order::MonthDayYear);

    // Dates come from their own category.
    setEnv("LC_ALL", nullptr);
    // LC_ALL overrides the other variables, so it had to be removed first. LANG is only the
    // default, and LC_TIME wins over it for dates.
    setEnv("LANG", "C");
    setEnv("LC_TIME", "tr_TR.UTF-8");
    EXPECT_EQ(RegionalSettings::fromSystemLocale().dateOrder, Order::DayMonthYear);
}

TEST_F(EnvironmentTest, UninstalledLocaleFallsBackToTheProcessLocale) {
    if (!Installed("tr_TR.UTF-8")) GTEST_SKIP() << "tr_TR.UTF-8 is not installed";
    ASSERT_FALSE(Installed("xx_XX.UTF-8"));
    // The process locale is day-first on purpose: a fallback to C would give month-first and show
    // up here.
    ASSERT_NE(std::setlocale(LC_ALL, "tr_TR.UTF-8"), nullptr);
    setEnv("LC_ALL", "xx_XX.UTF-8");
    EXPECT_EQ(RegionalSettings::fromSystemLocale().dateOrder, Order::DayMonthYear);
}
#endif

} // namespace
} // namespace tesvira
