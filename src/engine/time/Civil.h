/*
 * Converts between dates and day counts by integer arithmetic on 400-year eras of 146097 days.
 * Both directions count years from March, which puts the leap day last, and neither checks its
 * input.
 */
#pragma once
// Proleptic Gregorian calendar arithmetic on day counts, shared by the time code.
#include <cstdint>

namespace civil {

// Days since 1970-01-01 for a calendar date (month 1-12, day 1-31).
constexpr std::int64_t DaysFromDate(std::int64_t year, int month, int day) {
    year -= month <= 2 ? 1 : 0;
    // Rounds down, keeping yearOfEra within 0 to 399: year -1 gives era -1 and yearOfEra 399.
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const std::int64_t yearOfEra = year - era * 400;
    const int shiftedMonth = month > 2 ? month - 3 : month + 9;
    // The fraction yields the days before a month, counted from March: April is 1, and (153 + 2) /
    // 5 = 31.
    const std::int64_t dayOfYear = (153 * shiftedMonth + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

struct Date {
    std::int64_t year;
    int month;
    int day;
};

constexpr Date DateFromDays(std::int64_t days) {
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const std::int64_t dayOfEra = days - era * 146097;
    // Takes the leap days out before dividing: the era's last day, 146096, becomes 145999 and
    // gives year 399, not 400.
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;
    const int day = static_cast<int>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
    const int month = static_cast<int>(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
    return {yearOfEra + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

// 0 = Sunday.
constexpr int WeekdayFromDays(std::int64_t days) {
    const std::int64_t w = (days + 4) % 7;  // 1970-01-01 was a Thursday
    return static_cast<int>(w < 0 ? w + 7 : w);
}

// Rounds toward negative infinity: FloorDiv(-1, 86400) is -1, where plain division gives 0.
constexpr std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    const std::int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

constexpr std::int64_t kSecondsPerDay = 86400;

}  // namespace civil
