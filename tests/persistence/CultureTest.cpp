/*
 * Checks how a culture is chosen from a locale name or the environment, and how it then writes and
 * reads dates, integers and floats. Most tests run a table through one call and print the input on
 * a failure, so one bad row doesn't hide the rest. Formatting and parsing are checked apart, with
 * the invariant culture as the base and German and Swedish showing what a culture changes. Parsers
 * report bad or out-of-range text as an empty optional.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "persistence/Culture.h"
#include "persistence/TestSupport.h"

using testsupport::EnvVar;

// Whatever follows the dot or "@" is ignored, "_" and "-" both separate the region, and case is
// put right ("en-gb" gives "en-GB"). A region without its own culture takes its language's, so
// de_AT gives de-DE. An unknown language gives the invariant culture, whose name is empty.
TEST(Culture, LocaleNamesPickACultureOrFallBackToInvariant) {
    const std::pair<const char*, const char*> cases[] = {
        {"de_DE.UTF-8", "de-DE"}, {"en_US", "en-US"},   {"en-gb", "en-GB"},      {"ja_JP.eucJP@x", "ja-JP"},
        {"de_AT.UTF-8", "de-DE"}, {"fr_CA", "fr-FR"},   {"C", ""},               {"POSIX", ""},
        {"C.UTF-8", ""},          {"", ""},             {"xx_YY.UTF-8", ""},     {"ko_KR.UTF-8", "ko-KR"},
    };
    for (const auto& [locale, culture] : cases) EXPECT_EQ(Culture::FromLocaleName(locale).name, culture) << locale;
}

TEST(Culture, CurrentReadsLcAllThenLcTimeThenLang) {
    struct Case {
        const char *all, *time, *lang, *expected;
    };
    // An empty variable counts as unset and the search goes on, but "C" counts as set: it ends the
    // search at the invariant culture although LANG names another.
    const Case cases[] = {
        {"de_DE.UTF-8", "ja_JP.UTF-8", "en_US.UTF-8", "de-DE"},
        {nullptr, "ja_JP.UTF-8", "en_US.UTF-8", "ja-JP"},
        {"", "", "en_US.UTF-8", "en-US"},
        {nullptr, nullptr, nullptr, ""},
        {"C", nullptr, "en_US.UTF-8", ""},
    };
    for (const Case& c : cases) {
        // The rows differ within one process, so Current() has to follow the environment; a
        // culture kept from its first call would fail here.
        EnvVar all("LC_ALL", c.all), time("LC_TIME", c.time), lang("LANG", c.lang);
        EXPECT_EQ(Culture::Current().name, c.expected);
    }
}

// The afternoon has a one-digit month and day, which shows who pads them. The morning is just past
// midnight, which is 12 on a twelve-hour clock and either 0 or 00 on the others.
TEST(Culture, GeneralDateTimeFormPerCulture) {
    const FakeTimeZone utc("UTC", 0);
    const LocalDateTime afternoon = LocalDateTime::FromWallTime(2024, 3, 5, 14, 7, 9, utc);
    const LocalDateTime morning = LocalDateTime::FromWallTime(2024, 11, 25, 0, 5, 3, utc);
    struct Case {
        const char* culture;
        const char* afternoon;
        const char* morning;
    };
    const Case cases[] = {
        {"C", "03/05/2024 14:07:09", "11/25/2024 00:05:03"},
        {"en_US", "3/5/2024 2:07:09 PM", "11/25/2024 12:05:03 AM"},
        {"en_GB", "05/03/2024 14:07:09", "25/11/2024 00:05:03"},
        {"de_DE", "05.03.2024 14:07:09", "25.11.2024 00:05:03"},
        {"fr_FR", "05/03/2024 14:07:09", "25/11/2024 00:05:03"},
        {"ja_JP", "2024/03/05 14:07:09", "2024/11/25 0:05:03"},
        {"ko_KR", "2024-03-05 \xEC\x98\xA4\xED\x9B\x84 2:07:09", "2024-11-25 \xEC\x98\xA4\xEC\xA0\x84 12:05:03"},
        {"zh_CN", "2024/3/5 14:07:09", "2024/11/25 0:05:03"},
    };
    for (const Case& c : cases) {
        const Culture& culture = Culture::FromLocaleName(c.culture);
        EXPECT_EQ(culture.FormatGeneral(afternoon), c.afternoon) << c.culture;
        EXPECT_EQ(culture.FormatGeneral(morning), c.morning) << c.culture;
    }
    // In a custom pattern, quoted text and a character after a backslash are copied as they are, h
    // turns 14 into 2, and a single t gives only the first letter of PM.
    EXPECT_EQ(Culture::Invariant().Format(afternoon, "yy-M-d h 'at' t \\H"), "24-3-5 2 at P H");
}

// Plain notation covers 0.0001 up to seven whole digits: 1234567 stays plain, while 12345678 is
// rounded to 1.234568E+07. The exponent has a sign and at least two digits, trailing zeros are
// dropped, and negative zero keeps its sign. 9999999.5f is already 10000000 as a float, hence
// 1E+07.
TEST(Culture, FloatTextHasAtMostSevenSignificantDigits) {
    const std::pair<float, const char*> cases[] = {
        {1.5f, "1.5"},           {0.1f, "0.1"},           {1e10f, "1E+10"},         {1.234568e-05f, "1.234568E-05"},
        {0.0001f, "0.0001"},     {0.00001f, "1E-05"},     {1234567.f, "1234567"},   {12345678.f, "1.234568E+07"},
        {9999999.5f, "1E+07"},   {3.4028235e38f, "3.402823E+38"}, {16777216.f, "1.677722E+07"}, {123.456f, "123.456"},
        {-2.5f, "-2.5"},         {100.f, "100"},          {2.f / 3, "0.6666667"},   {0.000123456789f, "0.0001234568"},
        {0.f, "0"},              {-0.f, "-0"},            {1.401298e-45f, "1.401298E-45"},
        {INFINITY, "Infinity"},  {-INFINITY, "-Infinity"}, {NAN, "NaN"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(Culture::Invariant().FormatFloat(value), text) << text;
    const Culture& german = Culture::FromLocaleName("de_DE");
    EXPECT_EQ(german.FormatFloat(-1234.5f), "-1234,5");
    EXPECT_EQ(german.FormatFloat(1.234568e-05f), "1,234568E-05");
    const Culture& swedish = Culture::FromLocaleName("sv_SE");
    // Swedish uses the typographic minus for the number and the exponent alike. The literal is
    // split because a hex escape would otherwise swallow the digit after it.
    EXPECT_EQ(swedish.FormatFloat(-1.5e-7f), "\xE2\x88\x92" "1,5E\xE2\x88\x92" "07");
}

TEST(Culture, IntegerTextAndParsing) {
    const Culture& invariant = Culture::Invariant();
    // The magnitude of INT64_MIN doesn't fit in an int64, so the text can't be made by negating
    // the value first.
    EXPECT_EQ(invariant.FormatInteger(INT64_MIN), "-9223372036854775808");
    EXPECT_EQ(invariant.FormatInteger(1234567), "1234567");  // never grouped
    EXPECT_EQ(Culture::FromLocaleName("sv_SE").FormatInteger(-5), "\xE2\x88\x92" "5");

    // Blanks around the number and one sign are accepted; inner blanks, group separators, hex and
    // trailing letters are not. One past either limit gives no value instead of wrapping round.
    const std::pair<const char*, std::optional<std::int64_t>> cases[] = {
        {"42", 42},
        {" \t42\r\n", 42},
        {"+7", 7},
        {"-0", 0},
        {"-9223372036854775808", INT64_MIN},
        {"9223372036854775807", INT64_MAX},
        {"9223372036854775808", std::nullopt},
        {"-9223372036854775809", std::nullopt},
        {"\xE2\x88\x92" "5", -5},  // the typographic minus reads everywhere
        {"1,000", std::nullopt},
        {"4 2", std::nullopt},
        {"--1", std::nullopt},
        {"-", std::nullopt},
        {"", std::nullopt},
        {"  ", std::nullopt},
        {"0x10", std::nullopt},
        {"12a", std::nullopt},
    };
    for (const auto& [text, value] : cases) EXPECT_EQ(invariant.ParseInt64(text), value) << '"' << text << '"';
    EXPECT_EQ(Culture::FromLocaleName("sv_SE").ParseInt64("-5"), -5);
    EXPECT_EQ(invariant.ParseInt32("2147483647"), INT32_MAX);
    EXPECT_EQ(invariant.ParseInt32("-2147483648"), INT32_MIN);
    // Fits in 64 bits but is one above INT32_MAX, so the 32-bit parser must check its own range.
    EXPECT_EQ(invariant.ParseInt32("2147483648"), std::nullopt);
}

// Unlike integers, floats may hold group separators, but not ahead of the first digit. 1E+50 is
// beyond a float's range and gives no value, not infinity.
TEST(Culture, FloatParsing) {
    const Culture& invariant = Culture::Invariant();
    const std::pair<const char*, std::optional<float>> cases[] = {
        {"1.5", 1.5f},           {" -2.5 ", -2.5f},        {"+3", 3.f},            {"1E+10", 1e10f},
        {"1.234568E-05", 1.234568e-05f}, {"1e3", 1000.f}, {"1,234.5", 1234.5f},    {".5", 0.5f},
        {"5.", 5.f},             {"Infinity", INFINITY},  {"-infinity", -INFINITY}, {"1.401298E-45", 1.401298e-45f},
        {"", std::nullopt},      {".", std::nullopt},     {"1.5.2", std::nullopt}, {"1E", std::nullopt},
        {"1E+", std::nullopt},   {"abc", std::nullopt},   {",5", std::nullopt},    {"1E+50", std::nullopt},
    };
    for (const auto& [text, value] : cases) EXPECT_EQ(invariant.ParseFloat(text), value) << '"' << text << '"';
    // NaN equals nothing, itself included, so it can't be a row in the table above.
    EXPECT_TRUE(std::isnan(*invariant.ParseFloat("NaN")));
    EXPECT_EQ(Culture::FromLocaleName("de_DE").ParseFloat("1.234,5"), 1234.5f);
}
