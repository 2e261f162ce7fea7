#pragma once
// The wall clock and the device's time zone, those of the current run (RunContext). Both can be
// replaced for the run: tests install fakes, and the headless game drives the clock from its
// virtual time so that saved times follow the run.
#include <cstdint>
#include <functional>
#include <memory>

#include "engine/time/TimeZone.h"

class WallClock {
public:
    // Microseconds since 1970-01-01 00:00:00 UTC.
    static std::int64_t UnixMicrosNow();
    // Replaces the clock; nullptr puts the real clock back.
    static void SetSource(std::function<std::int64_t()> source);

    static const TimeZone& Zone();
    // Replaces the zone; nullptr puts the system zone back.
    static void SetZone(std::shared_ptr<const TimeZone> zone);
};
