#pragma once
// A clock for tests that run the server as a process: the time is read from a file at each
// use (one line, milliseconds since the Unix epoch, UTC), so a test can move the server
// across midnight by rewriting it. While the file is missing or holds no such number, the
// real time. Never for a server that players use.
#include <filesystem>

#include "server/Clock.h"

namespace server {

class FileClock final : public Clock {
public:
    explicit FileClock(std::filesystem::path file) : file_(std::move(file)) {}
    std::int64_t NowMs() const override;

private:
    std::filesystem::path file_;
    SystemClock real_;
};

}  // namespace server
