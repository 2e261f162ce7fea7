#pragma once
// The server's time, injectable so tests can stand on a period's boundary.
#include <chrono>
#include <cstdint>

namespace server {

class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds since the Unix epoch, UTC.
    virtual std::int64_t NowMs() const = 0;
};

class SystemClock final : public Clock {
public:
    std::int64_t NowMs() const override {
        using namespace std::chrono;
        return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    }
};

}  // namespace server
