/*
 * Turns a moment in epoch milliseconds into the text key of its day or ISO week, and turns such a
 * key back into the moment it ends. Both directions pass through a count of days since 1970-01-01:
 * milliseconds are floored to days, days become a civil date, and the key is printed from that.
 * Parsing goes the other way and then prints its result again, accepting the key when the text
 * comes back unchanged. The functions share no state and work in UTC.
 */
#include "server/Span.h"

#include <cstdio>

namespace server {
namespace {

constexpr std::int64_t kMsPerDay = 86'400'000;

// C++ division truncates toward zero, so a moment before 1970 needs the extra step down: -1 ms
// divided by a day gives 0 with a remainder, which becomes day -1.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

struct CivilDate {
    std::int64_t year;
    unsigned month;  // 1-12
    unsigned day;    // 1-31
};

// Days since 1970-01-01 to a proleptic Gregorian date (the well-known era-based method).
CivilDate CivilFromDays(std::int64_t z) {
    // Moves day 0 to 0000-03-01. With years that start in March the leap day comes last, so month
    // lengths follow one formula.
    z += 719468;
    const std::int64_t era = FloorDiv(z, 146097);
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months count from March as 0. For doy 31, (155 + 2) / 153 is 1, April, and the day below is
    // 31 - 31 + 1 = 1.
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    return {static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2 ? 1 : 0), m, d};
}

std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    y -= m <= 2 ? 1 : 0;
    const std::int64_t era = FloorDiv(y, 400);
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

std::string IsoWeekOfDay(std::int64_t days) {
    // 1970-01-01 was a Thursday; Monday is weekday 0.
    const std::int64_t weekday = days + 3 - FloorDiv(days + 3, 7) * 7;
    // A week belongs to the year of its Thursday: Friday 2027-01-01 has its Thursday on
    // 2026-12-31, so it falls in 2026-W53.
    const std::int64_t thursday = days - weekday + 3;
    const std::int64_t isoYear = CivilFromDays(thursday).year;
    const std::int64_t week = (thursday - DaysFromCivil(isoYear, 1, 1)) / 7 + 1;
    char text[32];
    std::snprintf(text, sizeof text, "%04lld-W%02lld", static_cast<long long>(isoYear), static_cast<long long>(week));
    return text;
}

std::string DateOfDay(std::int64_t days) {
    const CivilDate date = CivilFromDays(days);
    char text[32];
    std::snprintf(text, sizeof text, "%04lld-%02u-%02u", static_cast<long long>(date.year), date.month, date.day);
    return text;
}

// Digits only, exactly as many as the text holds.
bool ReadDigits(std::string_view text, std::int64_t& out) {
    if (text.empty()) return false;
    out = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        out = out * 10 + (c - '0');
    }
    return true;
}

}  // namespace

std::string_view SpanName(Span span) {
    switch (span) {
    case Span::All: return "all";
    case Span::Week: return "week";
    case Span::Day: return "day";
    }
    return "all";
}

std::optional<Span> ParseSpan(std::string_view name) {
    for (Span span : kSpans) {
        if (SpanName(span) == name) return span;
    }
    return std::nullopt;
}

std::string PeriodOf(Span span, std::int64_t ms) {
    const std::int64_t days = FloorDiv(ms, kMsPerDay);
    switch (span) {
    case Span::All: return "all";
    case Span::Week: return IsoWeekOfDay(days);
    case Span::Day: return DateOfDay(days);
    }
    return "all";
}

// The order follows the values of Span, so callers can index the array with a span.
std::array<std::string, kSpanCount> PeriodsOf(std::int64_t ms) {
    return {PeriodOf(Span::All, ms), PeriodOf(Span::Week, ms), PeriodOf(Span::Day, ms)};
}

std::optional<std::int64_t> PeriodEndMs(Span span, std::string_view period) {
    std::int64_t year = 0, month = 0, day = 0, week = 0;
    switch (span) {
    case Span::All: return std::nullopt;
    case Span::Day: {
        if (period.size() != 10 || period[4] != '-' || period[7] != '-' || !ReadDigits(period.substr(0, 4), year) ||
            !ReadDigits(period.substr(5, 2), month) || !ReadDigits(period.substr(8, 2), day) || month < 1 ||
            month > 12 || day < 1 || day > 31)
            return std::nullopt;
        const std::int64_t days = DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
        // DaysFromCivil rolls such a day over to 2026-03-02, whose text differs from the one
        // given.
        if (DateOfDay(days) != period) return std::nullopt;  // 2026-02-30 and the like
        return (days + 1) * kMsPerDay;
    }
    case Span::Week: {
        if (period.size() != 8 || period[4] != '-' || period[5] != 'W' || !ReadDigits(period.substr(0, 4), year) ||
            !ReadDigits(period.substr(6, 2), week) || week < 1 || week > 53)
            return std::nullopt;
        // Week 1 is the week that holds 4 January.
        const std::int64_t jan4 = DaysFromCivil(year, 1, 4);
        const std::int64_t weekday = jan4 + 3 - FloorDiv(jan4 + 3, 7) * 7;
        // For 2026-W52, 4 January is a Sunday (weekday 6), so week 1 starts on 2025-12-29 and week
        // 52 on 2026-12-21.
        const std::int64_t monday = jan4 - weekday + (week - 1) * 7;
        if (IsoWeekOfDay(monday) != period) return std::nullopt;  // a week 53 the year lacks
        return (monday + 7) * kMsPerDay;
    }
    }
    return std::nullopt;
}

}  // namespace server
