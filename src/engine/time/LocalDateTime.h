#pragma once
// A moment as the device shows it: the instant (UTC ticks of 100 ns since 0001-01-01) together
// with the zone offset it is shown in. Keeping the instant, not just the wall reading, is what
// makes "seconds since the stored quit time" right across clock changes and zone moves.
#include <cstdint>
#include <string>

#include "engine/time/TimeZone.h"

struct WallTimeFields {
    std::int64_t year;
    int month, day, hour, minute, second;
    int microsecond;
    int weekday;  // 0 = Sunday
};

class LocalDateTime {
public:
    static constexpr std::int64_t kTicksPerSecond = 10'000'000;
    // 0001-01-01 .. 9999-12-31 23:59:59.9999999
    static constexpr std::int64_t kMaxTicks = 3'155'378'975'999'999'999;
    static constexpr std::int64_t kUnixEpochTicks = 621'355'968'000'000'000;

    // The wall clock's instant in the wall clock's zone.
    static LocalDateTime Now();
    static LocalDateTime FromUnixMicros(std::int64_t unixMicros, const TimeZone& zone);
    // Throws std::out_of_range outside years 1-9999.
    static LocalDateTime FromUtcTicks(std::int64_t utcTicks, const TimeZone& zone);
    // A wall time read in a zone (clock-change nights as TimeZone::OffsetAtLocal says).
    static LocalDateTime FromWallTime(std::int64_t year, int month, int day, int hour, int minute, int second,
                                      const TimeZone& zone);

    // The 64-bit packed form kept in saves: bits 0-61 UTC ticks, bit 63 set (a local time).
    std::int64_t ToPacked() const;
    // Reads the packed form. Bit 63 set: UTC ticks shown in the given zone. Bit 62 alone: UTC
    // ticks. Neither: a wall reading with no zone, taken as wall time in the given zone. Throws
    // std::out_of_range when the ticks fall outside years 1-9999.
    static LocalDateTime FromPacked(std::int64_t packed, const TimeZone& zone);
    static LocalDateTime FromPacked(std::int64_t packed);  // in the wall clock's zone

    // The same instant shown in another zone.
    LocalDateTime InZone(const TimeZone& zone) const;

    std::int64_t UtcTicks() const { return utcTicks_; }
    std::int64_t UnixSeconds() const;  // rounded down
    std::int32_t OffsetSeconds() const { return offsetSeconds_; }
    WallTimeFields Fields() const;

    // Whole seconds from `from` to `to`, the fraction dropped toward zero; real elapsed time,
    // whatever the zones of the two readings.
    static std::int64_t SecondsBetween(const LocalDateTime& from, const LocalDateTime& to);

    friend bool operator==(const LocalDateTime&, const LocalDateTime&) = default;

private:
    LocalDateTime(std::int64_t utcTicks, std::int32_t offsetSeconds) : utcTicks_(utcTicks), offsetSeconds_(offsetSeconds) {}

    std::int64_t utcTicks_;
    std::int32_t offsetSeconds_;
};
