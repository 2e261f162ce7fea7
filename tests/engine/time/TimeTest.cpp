/*
 * Checks the conversions between instants, packed 64-bit values and wall-clock readings, the
 * offsets that time zones give, and the replaceable clock. Utc makes an instant from a UTC reading
 * and Wall turns one back into text, so most expectations can be read as dates. The fake zones
 * work from rules written down here, which makes the results independent of the machine; the
 * system's zone is then compared with one of them. FakeClock and EnvVar change state of the whole
 * process for as long as they live, so the tests confine them to a scope.
 */
#include <gtest/gtest.h>

#include <limits>

#include <climits>
#include <stdexcept>

#include "engine/time/LocalDateTime.h"
#include "engine/time/WallClock.h"
#include "persistence/TestSupport.h"

using testsupport::EnvVar;
using testsupport::FakeClock;

namespace {
const FakeTimeZone kUtc("UTC", 0);

LocalDateTime Utc(std::int64_t y, int mo, int d, int h = 0, int mi = 0, int s = 0) { return LocalDateTime::FromWallTime(y, mo, d, h, mi, s, kUtc); }

// Five hours behind UTC. Summer time runs from the second Sunday of March (3, 2, 0) to the first
// Sunday of November (11, 1, 0), each change at 02:00 by the clock then in force, and adds 3600
// seconds.
std::shared_ptr<FakeTimeZone> UsEastern() {
    return std::make_shared<FakeTimeZone>("US/Eastern", -5 * 3600, FakeTimeZone::DaylightRule{3, 2, 0, 2 * 3600, 11, 1, 0, 2 * 3600, 3600});
}
// Here summer time starts in October and ends in April, so it spans the new year and the start
// month is greater than the end month. A plain check for "between start and end" would get January
// wrong.
std::shared_ptr<FakeTimeZone> Sydney() {
    return std::make_shared<FakeTimeZone>("Sydney", 10 * 3600, FakeTimeZone::DaylightRule{10, 1, 0, 2 * 3600, 4, 1, 0, 3 * 3600, 3600});
}

// Shows neither the zone nor the fraction of a second, so two different instants can give the same
// text.
std::string Wall(const LocalDateTime& t) {
    const auto f = t.Fields();
    char text[64];
    std::snprintf(text, sizeof text, "%04lld-%02d-%02d %02d:%02d:%02d", static_cast<long long>(f.year), f.month, f.day, f.hour, f.minute, f.second);
    return text;
}
}  // namespace

TEST(PackedDateTime, MatchesTheStoredFormAndRoundTrips) {
    struct Case {
        LocalDateTime utc;
        std::int64_t packed;
    };
    // A packed value is the count of 100-nanosecond ticks since the start of year 1 with bit 63
    // set. Year 1 has 0 ticks and so gives INT64_MIN; 2024 has 638396640000000000, and adding that
    // to INT64_MIN gives -8584975396854775808.
    const Case cases[] = {
        {Utc(2024, 1, 1), -8584975396854775807 - 1},
        {Utc(1, 1, 1), INT64_MIN},
        {Utc(9999, 12, 31, 23, 59, 59), -6067993060864775808 + 0},
        {Utc(2000, 2, 29, 12, 34, 56), -8592497791894775808 + 0},
    };
    const auto cet = FakeTimeZone::CentralEurope();
    for (const Case& c : cases) {
        EXPECT_EQ(c.utc.ToPacked(), c.packed) << Wall(c.utc);
        // The zone a time is shown in does not change what is stored, and reading gives back the instant.
        const LocalDateTime shown = c.utc.InZone(*cet);
        EXPECT_EQ(shown.ToPacked(), c.packed);
        EXPECT_EQ(LocalDateTime::FromPacked(c.packed, *cet), shown);
        // Compares ticks and not the whole value, as the same instant is shown here in another
        // zone.
        EXPECT_EQ(LocalDateTime::FromPacked(c.packed, *UsEastern()).UtcTicks(), c.utc.UtcTicks());
    }
}

TEST(PackedDateTime, KindBitsAndRangeAreHonoured) {
    const auto cet = FakeTimeZone::CentralEurope();
    const std::int64_t ticks = Utc(2024, 1, 1).UtcTicks();
    // Bit 62 alone: UTC ticks; no kind bits: a wall reading, placed in the zone.
    EXPECT_EQ(LocalDateTime::FromPacked(ticks | (std::int64_t{1} << 62), *cet), Utc(2024, 1, 1).InZone(*cet));
    // Midnight on the wall in a zone one hour ahead is 23:00 UTC on the day before, so this is a
    // different instant from the one with bit 62 set.
    const LocalDateTime wall = LocalDateTime::FromPacked(ticks, *cet);
    EXPECT_EQ(Wall(wall), "2024-01-01 00:00:00");
    EXPECT_EQ(wall.UnixSeconds(), Utc(2023, 12, 31, 23).UnixSeconds());

    // One tick past the greatest allowed, the greatest number that the 62 tick bits can hold, and
    // -1, which has those same ticks with both kind bits set.
    const std::int64_t tooLate[] = {
        static_cast<std::int64_t>((std::uint64_t{1} << 63) | (LocalDateTime::kMaxTicks + 1)),
        static_cast<std::int64_t>((std::uint64_t{1} << 63) | ((std::uint64_t{1} << 62) - 1)),
        -1,
    };
    for (std::int64_t packed : tooLate) EXPECT_THROW(LocalDateTime::FromPacked(packed, *cet), std::out_of_range) << packed;

    // A clock reading so far out that ten times it does not fit (it once wrapped into range).
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max(), kMin = std::numeric_limits<std::int64_t>::min();
    // The first two overflow when multiplied by ten. The last two still fit after that, but lie
    // far outside the years 1 to 9999, so they have to be refused by the range check.
    for (std::int64_t micros : {kMax, kMin, kMax / 10, kMin / 10 + 1})
        EXPECT_THROW(LocalDateTime::FromUnixMicros(micros, *cet), std::out_of_range) << micros;
}

TEST(TimeZone, OffsetAtInstantFollowsTheRules) {
    struct Case {
        std::shared_ptr<const TimeZone> zone;
        std::int64_t unixSeconds;
        std::int32_t offset;
    };
    const auto cet = FakeTimeZone::CentralEurope();
    // The changes are listed with the later one first, so the lookup must not depend on their
    // order. Before the earliest change the zone's base offset of nine hours holds.
    const auto listed = std::make_shared<FakeTimeZone>(
        "moved", 9 * 3600, std::vector<FakeTimeZone::Transition>{{2000, -5 * 3600}, {1000, 3600}});
    // Most changes are tried at the last second before and at the change itself, which already has
    // the new offset.
    const Case cases[] = {
        {cet, 1711846799, 3600},        {cet, 1711846800, 7200},  // last Sunday of March, 01:00 UTC
        {cet, 1729990799, 7200},        {cet, 1729990800, 3600},  // last Sunday of October, 01:00 UTC
        {UsEastern(), 1710053999, -18000}, {UsEastern(), 1710054000, -14400},
        {UsEastern(), 1730613599, -14400}, {UsEastern(), 1730613600, -18000},
        {Sydney(), 1705276800, 39600},  {Sydney(), 1718409600, 36000},  // summer is in January there
        {Sydney(), 1712419199, 39600},  {Sydney(), 1712419200, 36000},
        {Sydney(), 1728143999, 36000},  {Sydney(), 1728144000, 39600},
        {listed, 999, 9 * 3600},        {listed, 1000, 3600},     {listed, 2000, -5 * 3600},
    };
    for (const Case& c : cases) EXPECT_EQ(c.zone->OffsetAtUtc(c.unixSeconds), c.offset) << c.zone->Name() << " at " << c.unixSeconds;
}

TEST(TimeZone, WallTimesOnClockChangeNights) {
    struct Case {
        int month, day, hour, minute;
        const char* shownAs;
        std::int32_t offset;
    };
    // In the gap 02:30 is read with the offset from before the change: at +1 that is 01:30 UTC,
    // which the clock then shows as 03:30 at +2. In October 02:30 occurs at both +2 and +1, and
    // the earlier instant, at +2, is taken.
    const Case cases[] = {
        {3, 31, 1, 30, "2024-03-31 01:30:00", 3600},
        {3, 31, 2, 30, "2024-03-31 03:30:00", 7200},  // never happens: moved past the gap
        {3, 31, 3, 0, "2024-03-31 03:00:00", 7200},
        {10, 27, 2, 30, "2024-10-27 02:30:00", 7200},  // happens twice: the first one
        {10, 27, 3, 0, "2024-10-27 03:00:00", 3600},
        {7, 1, 12, 0, "2024-07-01 12:00:00", 7200},
    };
    const auto cet = FakeTimeZone::CentralEurope();
    for (const Case& c : cases) {
        const LocalDateTime t = LocalDateTime::FromWallTime(2024, c.month, c.day, c.hour, c.minute, 0, *cet);
        EXPECT_EQ(Wall(t), c.shownAs);
        EXPECT_EQ(t.OffsetSeconds(), c.offset) << c.shownAs;
        // A stored wall reading without a zone is placed the same way, gap nights included.
        EXPECT_EQ(LocalDateTime::FromPacked(Utc(2024, c.month, c.day, c.hour, c.minute).UtcTicks(), *cet), t) << c.shownAs;
    }
}

TEST(LocalDateTime, SecondsBetweenIsRealTimeAcrossClockChangesAndZones) {
    const auto cet = FakeTimeZone::CentralEurope();
    // 01:30 CET to 03:30 CEST on the spring night: two hours on the wall, one in fact.
    EXPECT_EQ(LocalDateTime::SecondsBetween(LocalDateTime::FromWallTime(2024, 3, 31, 1, 30, 0, *cet),
                                            LocalDateTime::FromWallTime(2024, 3, 31, 3, 30, 0, *cet)),
              3600);
    const LocalDateTime tokyo = Utc(2024, 5, 1).InZone(FakeTimeZone("Tokyo", 9 * 3600));
    EXPECT_EQ(LocalDateTime::SecondsBetween(tokyo, Utc(2024, 5, 1).InZone(*UsEastern())), 0);
    // 16 minutes and 40 seconds are 1000 seconds. That one time is held in Tokyo's zone and the
    // other in UTC makes no difference.
    EXPECT_EQ(LocalDateTime::SecondsBetween(tokyo, Utc(2024, 5, 1, 0, 16, 40)), 1000);
    // Fractions drop toward zero, both ways.
    const LocalDateTime a = LocalDateTime::FromUnixMicros(1'000'000'000'000'000, kUtc);
    // The two are 1.9 seconds apart. Rounding down would give -2 for the reverse order, where -1
    // is expected.
    const LocalDateTime b = LocalDateTime::FromUnixMicros(1'000'000'000'000'000 + 1'900'000, kUtc);
    EXPECT_EQ(LocalDateTime::SecondsBetween(a, b), 1);
    EXPECT_EQ(LocalDateTime::SecondsBetween(b, a), -1);
}

TEST(LocalDateTime, FieldsOfAnInstant) {
    // 01:00 UTC is the very second at which summer time begins, so the hour is 3 and not 2.
    // Weekdays count from Sunday as 0.
    const auto f = LocalDateTime::FromUnixMicros(1711846800'123456, *FakeTimeZone::CentralEurope()).Fields();
    EXPECT_EQ(f.year, 2024);
    EXPECT_EQ(f.month, 3);
    EXPECT_EQ(f.day, 31);
    EXPECT_EQ(f.hour, 3);
    EXPECT_EQ(f.microsecond, 123456);
    EXPECT_EQ(f.weekday, 0);
    EXPECT_EQ(Utc(1, 1, 1).Fields().weekday, 1);
    // One microsecond before 1970 belongs to the second before it. Fields therefore round down for
    // negative times, unlike SecondsBetween.
    EXPECT_EQ(Wall(LocalDateTime::FromUnixMicros(-1, kUtc)), "1969-12-31 23:59:59");
}

TEST(WallClock, SourceAndZoneCanBeReplacedAndRestored) {
    {
        FakeClock clock(1704067200, std::make_shared<FakeTimeZone>("Tokyo", 9 * 3600));
        EXPECT_EQ(WallClock::UnixMicrosNow(), 1704067200'000000);
        EXPECT_EQ(Wall(LocalDateTime::Now()), "2024-01-01 09:00:00");
        // The same packed value as for midnight UTC above, although the clock's zone shows nine in
        // the morning.
        EXPECT_EQ(LocalDateTime::Now().ToPacked(), -8584975396854775807 - 1);
        clock.Advance(5);
        EXPECT_EQ(LocalDateTime::SecondsBetween(Utc(2024, 1, 1), LocalDateTime::Now()), 5);
    }
    // The fake clock went out of scope with the block, which put both the time source and the zone
    // back.
    EXPECT_GT(WallClock::UnixMicrosNow(), 1704067200'000000);  // the real clock again
    EXPECT_NE(dynamic_cast<const SystemTimeZone*>(&WallClock::Zone()), nullptr);
}

TEST(SystemTimeZone, FollowsTzAndItsChanges) {
#if defined(__EMSCRIPTEN__)
    GTEST_SKIP() << "in a browser or Node the system zone is the JavaScript engine's, which TZ does not set";
#endif
    // Made before TZ is set and used under two settings of it, so the zone has to follow the
    // variable at each query and not keep what it found at the start.
    const SystemTimeZone system;
    const auto cet = FakeTimeZone::CentralEurope();
    {
        // In a POSIX rule the sign is reversed, so CET-1 is one hour ahead of UTC. M3.5.0 is the
        // last Sunday of March, at 02:00 when no time is given, and M10.5.0/3 the last Sunday of
        // October at 03:00.
        EnvVar tz("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
        for (std::int64_t t : {1711846799LL, 1711846800LL, 1729990799LL, 1729990800LL, 1704067200LL})
            EXPECT_EQ(system.OffsetAtUtc(t), cet->OffsetAtUtc(t)) << t;
        EXPECT_EQ(Wall(LocalDateTime::FromWallTime(2024, 3, 31, 2, 30, 0, system)), "2024-03-31 03:30:00");
    }
    EnvVar tz("TZ", "JST-9");
    EXPECT_EQ(system.OffsetAtUtc(1704067200), 9 * 3600);
    EXPECT_EQ(system.Name(), "JST-9");
}
