#include "server/Span.h"

#include <gtest/gtest.h>

namespace server {
namespace {

// Milliseconds of a UTC moment, for readable cases.
std::int64_t Utc(int y, unsigned m, unsigned d, int hh = 0, int mm = 0, int ss = 0, int ms = 0) {
    // Days from civil (independent of the server's own arithmetic: a plain loop).
    std::int64_t days = 0;
    auto leap = [](int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; };
    const int monthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    for (int year = 1970; year < y; ++year) days += leap(year) ? 366 : 365;
    for (int year = y; year < 1970; ++year) days -= leap(year) ? 366 : 365;
    for (unsigned month = 1; month < m; ++month) days += monthDays[month - 1] + (month == 2 && leap(y) ? 1 : 0);
    days += d - 1;
    return ((days * 24 + hh) * 60 + mm) * 60'000LL + ss * 1000LL + ms;
}

TEST(Span, NamesRoundTripAndUnknownOnesAreRefused) {
    for (Span span : kSpans) EXPECT_EQ(ParseSpan(SpanName(span)), span);
    EXPECT_FALSE(ParseSpan("month"));
    EXPECT_FALSE(ParseSpan("ALL"));
    EXPECT_FALSE(ParseSpan(""));
}

TEST(Span, PeriodsAtTheirBoundaries) {
    struct Case {
        std::int64_t ms;
        const char* week;
        const char* day;
    };
    const Case cases[] = {
        // The last millisecond of a day and the first of the next.
        {Utc(2026, 12, 25, 23, 59, 59, 999), "2026-W52", "2026-12-25"},
        {Utc(2026, 12, 26), "2026-W52", "2026-12-26"},
        // Sunday night ends a week, Monday 00:00 starts the next.
        {Utc(2026, 12, 27, 23, 59, 59, 999), "2026-W52", "2026-12-27"},
        {Utc(2026, 12, 28), "2026-W53", "2026-12-28"},
        // 2026 has 53 ISO weeks; 2027-01-01 (a Friday) still belongs to 2026-W53.
        {Utc(2027, 1, 1), "2026-W53", "2027-01-01"},
        {Utc(2027, 1, 3, 23, 59, 59, 999), "2026-W53", "2027-01-03"},
        {Utc(2027, 1, 4), "2027-W01", "2027-01-04"},
        // 2024-12-30 (a Monday) already belongs to 2025-W01.
        {Utc(2024, 12, 29, 23, 59, 59, 999), "2024-W52", "2024-12-29"},
        {Utc(2024, 12, 30), "2025-W01", "2024-12-30"},
        // Leap days, the century rule both ways.
        {Utc(2028, 2, 29, 12), "2028-W09", "2028-02-29"},
        {Utc(2028, 3, 1), "2028-W09", "2028-03-01"},
        {Utc(2000, 2, 29), "2000-W09", "2000-02-29"},
        {Utc(2100, 3, 1), "2100-W09", "2100-03-01"},
        // The epoch and a moment before it.
        {0, "1970-W01", "1970-01-01"},
        {-1, "1970-W01", "1969-12-31"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.day);
        EXPECT_EQ(PeriodOf(Span::All, c.ms), "all");
        EXPECT_EQ(PeriodOf(Span::Week, c.ms), c.week);
        EXPECT_EQ(PeriodOf(Span::Day, c.ms), c.day);
        const auto periods = PeriodsOf(c.ms);
        EXPECT_EQ(periods[static_cast<int>(Span::Week)], c.week);
    }
}

}  // namespace
}  // namespace server

namespace server {
namespace {

TEST(Span, APeriodEndsAtTheFirstMomentOfTheNext) {
    const std::int64_t moments[] = {Utc(2026, 12, 25, 12), Utc(2026, 12, 27, 23, 59, 59, 999), Utc(2026, 12, 28),
                                    Utc(2024, 2, 29, 6), Utc(2027, 1, 3, 1), Utc(2020, 12, 31, 23), Utc(1969, 12, 31, 5)};
    for (std::int64_t ms : moments) {
        for (Span span : {Span::Week, Span::Day}) {
            const std::string period = PeriodOf(span, ms);
            const auto end = PeriodEndMs(span, period);
            ASSERT_TRUE(end) << period;
            EXPECT_GT(*end, ms) << period;
            EXPECT_EQ(PeriodOf(span, *end - 1), period);
            EXPECT_NE(PeriodOf(span, *end), period);
        }
    }
    EXPECT_EQ(PeriodEndMs(Span::Day, "2026-12-25"), Utc(2026, 12, 26));
    EXPECT_EQ(PeriodEndMs(Span::Week, "2026-W53"), Utc(2027, 1, 4));
}

TEST(Span, NoEndForAllOrForATextThatIsNoPeriod) {
    EXPECT_FALSE(PeriodEndMs(Span::All, "all"));
    for (const char* bad : {"2026-02-30", "2026-13-01", "2026-12-5", "2026/12/25", "", "2026-12-25x"})
        EXPECT_FALSE(PeriodEndMs(Span::Day, bad)) << bad;
    for (const char* bad : {"2026-W54", "2025-W53", "2026-W00", "2026W52", "2026-w52"})
        EXPECT_FALSE(PeriodEndMs(Span::Week, bad)) << bad;
}

}  // namespace
}  // namespace server
