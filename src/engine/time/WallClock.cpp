#include "engine/time/WallClock.h"

#include <chrono>
#include <utility>

namespace {
std::function<std::int64_t()>& Source() {
    static std::function<std::int64_t()> source;
    return source;
}
std::shared_ptr<const TimeZone>& CurrentZone() {
    static std::shared_ptr<const TimeZone> zone = std::make_shared<SystemTimeZone>();
    return zone;
}
}  // namespace

std::int64_t WallClock::UnixMicrosNow() {
    if (auto& source = Source()) return source();
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

void WallClock::SetSource(std::function<std::int64_t()> source) { Source() = std::move(source); }

const TimeZone& WallClock::Zone() { return *CurrentZone(); }

void WallClock::SetZone(std::shared_ptr<const TimeZone> zone) {
    CurrentZone() = zone ? std::move(zone) : std::make_shared<SystemTimeZone>();
}
