/*
 * Reduces every input to UTC ticks, checks their range and asks the zone for the offset at that
 * instant. A wall reading takes one step more: the zone first picks the offset that turns it into
 * an instant. Packing drops the offset, so unpacking needs a zone again.
 */
#include "engine/time/LocalDateTime.h"

#include <stdexcept>

#include "engine/time/Civil.h"
#include "engine/time/WallClock.h"

namespace {
constexpr std::uint64_t kLocalBit = std::uint64_t{1} << 63;
constexpr std::uint64_t kUtcBit = std::uint64_t{1} << 62;
// The largest valid tick count, about 3.16e18, is below 2^62 (about 4.61e18), so ticks never touch
// the two flag bits.
constexpr std::uint64_t kTicksMask = kUtcBit - 1;

void CheckRange(std::int64_t ticks, const char* what) {
    if (ticks < 0 || ticks > LocalDateTime::kMaxTicks)
        throw std::out_of_range(std::string(what) + " " + std::to_string(ticks) + " lies outside the years 1 to 9999");
}

// count × ticksPerUnit after the epoch, in ticks; a count so far out that the product would
// not fit is outside the range as surely as one that fits and fails the check.
std::int64_t TicksSinceEpoch(std::int64_t count, std::int64_t ticksPerUnit, const char* what) {
    std::int64_t ticks = 0;
    // Guards only against overflow; a product that fits may still be out of range, which
    // FromUtcTicks checks.
    if (__builtin_mul_overflow(count, ticksPerUnit, &ticks) ||
        __builtin_add_overflow(ticks, LocalDateTime::kUnixEpochTicks, &ticks))
        throw std::out_of_range(std::string(what) + " " + std::to_string(count) + " lies outside the years 1 to 9999");
    return ticks;
}

std::int32_t OffsetAtTicks(std::int64_t utcTicks, const TimeZone& zone) {
    // Rounded down, so half a second before 1970 is looked up as second -1, not 0.
    return zone.OffsetAtUtc(civil::FloorDiv(utcTicks - LocalDateTime::kUnixEpochTicks, LocalDateTime::kTicksPerSecond));
}
}  // namespace

LocalDateTime LocalDateTime::Now() { return FromUnixMicros(WallClock::UnixMicrosNow(), WallClock::Zone()); }

LocalDateTime LocalDateTime::FromUnixMicros(std::int64_t unixMicros, const TimeZone& zone) {
    return FromUtcTicks(TicksSinceEpoch(unixMicros, 10, "unix microseconds"), zone);
}

LocalDateTime LocalDateTime::FromUtcTicks(std::int64_t utcTicks, const TimeZone& zone) {
    CheckRange(utcTicks, "date-time ticks");
    return LocalDateTime(utcTicks, OffsetAtTicks(utcTicks, zone));
}

LocalDateTime LocalDateTime::FromWallTime(std::int64_t year, int month, int day, int hour, int minute, int second,
                                          const TimeZone& zone) {
    // The time fields are not checked, and an hour of 25 runs on to 01:00 the next day.
    const std::int64_t local = civil::DaysFromDate(year, month, day) * civil::kSecondsPerDay + hour * 3600 + minute * 60 + second;
    const std::int32_t offset = zone.OffsetAtLocal(local);
    // The offset serves only to find the instant; FromUtcTicks looks it up afresh. In Central
    // Europe's spring gap, 02:30 is read at +1 h as 01:30 UTC and then shown at +2 h as 03:30.
    return FromUtcTicks(TicksSinceEpoch(local - offset, kTicksPerSecond, "local seconds"), zone);
}

std::int64_t LocalDateTime::ToPacked() const {
    // With bit 63 set the signed result is negative, so packed values must not be compared as
    // ticks.
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(utcTicks_) | kLocalBit);
}

LocalDateTime LocalDateTime::FromPacked(std::int64_t packed, const TimeZone& zone) {
    const auto bits = static_cast<std::uint64_t>(packed);
    const auto ticks = static_cast<std::int64_t>(bits & kTicksMask);
    CheckRange(ticks, "stored date-time ticks");
    if ((bits & (kLocalBit | kUtcBit)) != 0) return FromUtcTicks(ticks, zone);
    // Only the zone lookup works in whole seconds; the conversion below starts from `ticks` and
    // keeps the fraction.
    const std::int64_t local = civil::FloorDiv(ticks - kUnixEpochTicks, kTicksPerSecond);
    const std::int32_t offset = zone.OffsetAtLocal(local);
    const std::int64_t utc = ticks - std::int64_t{offset} * kTicksPerSecond;
    // Subtracting the offset can push a reading near either end of the range outside it.
    CheckRange(utc, "stored date-time ticks");
    // Shown with the offset in force at that instant: a reading from a clock-change gap moves
    // past the gap, as FromWallTime does, rather than keeping an offset the zone never had then.
    return FromUtcTicks(utc, zone);
}

LocalDateTime LocalDateTime::FromPacked(std::int64_t packed) { return FromPacked(packed, WallClock::Zone()); }

// No range check is needed, as utcTicks_ already passed the one in FromUtcTicks.
LocalDateTime LocalDateTime::InZone(const TimeZone& zone) const { return LocalDateTime(utcTicks_, OffsetAtTicks(utcTicks_, zone)); }

std::int64_t LocalDateTime::UnixSeconds() const { return civil::FloorDiv(utcTicks_ - kUnixEpochTicks, kTicksPerSecond); }

WallTimeFields LocalDateTime::Fields() const {
    // Negative for readings before 1970, hence the floor divisions. One tick before 1970 at offset
    // 0 gives second -1, day -1 and second of day 86399: 1969-12-31 23:59:59 and 999999
    // microseconds.
    const std::int64_t wall = utcTicks_ + std::int64_t{offsetSeconds_} * kTicksPerSecond - kUnixEpochTicks;
    const std::int64_t seconds = civil::FloorDiv(wall, kTicksPerSecond);
    const std::int64_t days = civil::FloorDiv(seconds, civil::kSecondsPerDay);
    const std::int64_t secondOfDay = seconds - days * civil::kSecondsPerDay;
    const civil::Date date = civil::DateFromDays(days);
    return {date.year,
            date.month,
            date.day,
            static_cast<int>(secondOfDay / 3600),
            static_cast<int>(secondOfDay / 60 % 60),
            static_cast<int>(secondOfDay % 60),
            static_cast<int>((wall - seconds * kTicksPerSecond) / 10),
            civil::WeekdayFromDays(days)};
}

std::int64_t LocalDateTime::SecondsBetween(const LocalDateTime& from, const LocalDateTime& to) {
    // Unlike UnixSeconds this truncates, so swapping the arguments only flips the sign: 1.5
    // seconds gives 1 or -1.
    return (to.utcTicks_ - from.utcTicks_) / kTicksPerSecond;
}
