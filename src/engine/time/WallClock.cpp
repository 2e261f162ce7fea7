/*
 * Reads go straight to the current run's context, so a clock or zone set there applies from the
 * next question on.
 */
#include "engine/time/WallClock.h"

#include <chrono>
#include <utility>

#include "engine/RunContext.h"

std::int64_t WallClock::UnixMicrosNow() {
    if (auto& clock = RunContext::Current().clock) return clock();
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

void WallClock::SetSource(std::function<std::int64_t()> source) { RunContext::Current().clock = std::move(source); }

const TimeZone& WallClock::Zone() { return *RunContext::Current().zone; }

// Null becomes a new SystemTimeZone, because Zone() dereferences the pointer without a check.
void WallClock::SetZone(std::shared_ptr<const TimeZone> zone) {
    RunContext::Current().zone = zone ? std::move(zone) : std::make_shared<SystemTimeZone>();
}
