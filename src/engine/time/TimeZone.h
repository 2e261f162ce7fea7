#pragma once
// Time zones as offsets from UTC. The game asks two questions: which offset is in force at an
// instant, and which one belongs to a wall-clock reading a person would see. The second has no
// single answer on the nights the clocks change, so every zone answers it the same way (see
// OffsetAtLocal).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TimeZone {
public:
    virtual ~TimeZone() = default;

    // Seconds east of UTC in force at the UTC instant (seconds since 1970-01-01 00:00:00 UTC).
    virtual std::int32_t OffsetAtUtc(std::int64_t unixSeconds) const = 0;

    // Seconds east of UTC for a local wall time, given as seconds since 1970-01-01 00:00:00 of
    // the local calendar. A wall time that happens twice (clocks turned back) takes the first
    // occurrence; one that never happens (clocks turned forward) takes the offset in force
    // before the jump, so 02:30 in a one-hour gap lands on 03:30 of the new offset.
    virtual std::int32_t OffsetAtLocal(std::int64_t localSeconds) const;

    virtual std::string Name() const = 0;
};

// The process's zone as the C library sees it (the TZ variable, else the system setting).
// TZ is read again on every question, so a change of TZ takes effect at once.
class SystemTimeZone final : public TimeZone {
public:
    std::int32_t OffsetAtUtc(std::int64_t unixSeconds) const override;
    std::string Name() const override;
};

// A zone described in full by the test that makes it.
class FakeTimeZone final : public TimeZone {
public:
    // From this instant on, the offset is offsetSeconds.
    struct Transition {
        std::int64_t atUnixSeconds;
        std::int32_t offsetSeconds;
    };
    // A yearly daylight-saving rule: "week" 1-4 is the first..fourth such weekday of the month,
    // 5 the last one; weekday 0 is Sunday. The start is read on the standard-time clock, the end
    // on the daylight-time clock, as rules are usually written ("02:00 local").
    struct DaylightRule {
        int startMonth, startWeek, startWeekday, startSecondOfDay;
        int endMonth, endWeek, endWeekday, endSecondOfDay;
        std::int32_t saveSeconds = 3600;
    };

    FakeTimeZone(std::string name, std::int32_t offsetSeconds);
    FakeTimeZone(std::string name, std::int32_t standardOffsetSeconds, DaylightRule rule);
    FakeTimeZone(std::string name, std::int32_t initialOffsetSeconds, std::vector<Transition> transitions);

    // Central European time (+1, +2 from the last Sunday of March 02:00 to the last Sunday of
    // October 03:00), handy for tests of the clock changes.
    static std::shared_ptr<FakeTimeZone> CentralEurope();

    std::int32_t OffsetAtUtc(std::int64_t unixSeconds) const override;
    std::string Name() const override { return name_; }

private:
    std::string name_;
    std::int32_t baseOffset_;
    bool hasRule_ = false;
    DaylightRule rule_{};
    std::vector<Transition> transitions_;
};
