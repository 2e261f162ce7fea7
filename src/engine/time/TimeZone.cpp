#include "engine/time/TimeZone.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <utility>

#include "engine/time/Civil.h"

std::int32_t TimeZone::OffsetAtLocal(std::int64_t localSeconds) const {
    // No zone is further than a day from UTC and none changes its clocks twice within two days,
    // so the offsets a day either side are the only ones this wall time can carry.
    const std::int32_t before = OffsetAtUtc(localSeconds - civil::kSecondsPerDay);
    const std::int32_t after = OffsetAtUtc(localSeconds + civil::kSecondsPerDay);
    const bool beforeFits = OffsetAtUtc(localSeconds - before) == before;
    const bool afterFits = OffsetAtUtc(localSeconds - after) == after;
    if (beforeFits && afterFits) return std::max(before, after);  // the earlier instant
    if (afterFits) return after;
    return before;  // fits, or the wall time falls in a gap
}

std::int32_t SystemTimeZone::OffsetAtUtc(std::int64_t unixSeconds) const {
    // localtime_r need not look at TZ again by itself; tzset makes a changed TZ count.
    tzset();
    const std::time_t t = static_cast<std::time_t>(unixSeconds);
    std::tm local{};
    if (localtime_r(&t, &local) == nullptr) return 0;
    return static_cast<std::int32_t>(local.tm_gmtoff);
}

std::string SystemTimeZone::Name() const {
    const char* tz = std::getenv("TZ");
    return tz != nullptr && *tz != '\0' ? std::string(tz) : std::string("system");
}

FakeTimeZone::FakeTimeZone(std::string name, std::int32_t offsetSeconds)
    : name_(std::move(name)), baseOffset_(offsetSeconds) {}

FakeTimeZone::FakeTimeZone(std::string name, std::int32_t standardOffsetSeconds, DaylightRule rule)
    : name_(std::move(name)), baseOffset_(standardOffsetSeconds), hasRule_(true), rule_(rule) {}

FakeTimeZone::FakeTimeZone(std::string name, std::int32_t initialOffsetSeconds, std::vector<Transition> transitions)
    : name_(std::move(name)), baseOffset_(initialOffsetSeconds), transitions_(std::move(transitions)) {
    std::sort(transitions_.begin(), transitions_.end(),
              [](const Transition& a, const Transition& b) { return a.atUnixSeconds < b.atUnixSeconds; });
}

std::shared_ptr<FakeTimeZone> FakeTimeZone::CentralEurope() {
    return std::make_shared<FakeTimeZone>("CET/CEST", 3600, DaylightRule{3, 5, 0, 2 * 3600, 10, 5, 0, 3 * 3600, 3600});
}

namespace {
// The day (days since 1970) of the week-th weekday of a month, week 5 meaning the last.
std::int64_t NthWeekday(std::int64_t year, int month, int week, int weekday) {
    if (week >= 5) {
        const int nextMonth = month == 12 ? 1 : month + 1;
        const std::int64_t nextYear = month == 12 ? year + 1 : year;
        const std::int64_t last = civil::DaysFromDate(nextYear, nextMonth, 1) - 1;
        return last - (civil::WeekdayFromDays(last) - weekday + 7) % 7;
    }
    const std::int64_t first = civil::DaysFromDate(year, month, 1);
    return first + (weekday - civil::WeekdayFromDays(first) + 7) % 7 + 7 * (week - 1);
}
}  // namespace

std::int32_t FakeTimeZone::OffsetAtUtc(std::int64_t unixSeconds) const {
    if (hasRule_) {
        const std::int64_t year = civil::DateFromDays(civil::FloorDiv(unixSeconds + baseOffset_, civil::kSecondsPerDay)).year;
        const std::int64_t start = NthWeekday(year, rule_.startMonth, rule_.startWeek, rule_.startWeekday) * civil::kSecondsPerDay +
                                   rule_.startSecondOfDay - baseOffset_;
        const std::int64_t end = NthWeekday(year, rule_.endMonth, rule_.endWeek, rule_.endWeekday) * civil::kSecondsPerDay +
                                 rule_.endSecondOfDay - (baseOffset_ + rule_.saveSeconds);
        // A rule that starts late in the year (southern hemisphere) keeps daylight time over New Year.
        const bool daylight = start < end ? (unixSeconds >= start && unixSeconds < end) : (unixSeconds >= start || unixSeconds < end);
        return daylight ? baseOffset_ + rule_.saveSeconds : baseOffset_;
    }
    std::int32_t offset = baseOffset_;
    for (const Transition& t : transitions_) {
        if (t.atUnixSeconds > unixSeconds) break;
        offset = t.offsetSeconds;
    }
    return offset;
}
