/*
 * Keeps a time that moves just when a test sets or advances it, in an atomic so other threads can
 * read it.
 */
#pragma once
#include <atomic>

#include "server/Clock.h"

namespace server::testing {

class FakeClock final : public Clock {
public:
    explicit FakeClock(std::int64_t ms = 0) : ms_(ms) {}
    std::int64_t NowMs() const override { return ms_; }
    void Set(std::int64_t ms) { ms_ = ms; }
    void Advance(std::int64_t ms) { ms_ += ms; }

private:
    std::atomic<std::int64_t> ms_;
};

}  // namespace server::testing
