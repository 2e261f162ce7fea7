/*
 * Routes log messages into a list that tests can search, then puts back the sink it replaced, so
 * nested captures must end in reverse order.
 */
#pragma once
// Captures the engine's log for the life of a test.
#include <string>
#include <utility>
#include <vector>

#include "engine/Log.h"

class LogCapture {
public:
    LogCapture() {
        previous_ = Log::SetSink([this](LogLevel level, std::string_view text) { lines.emplace_back(level, std::string(text)); });
    }
    ~LogCapture() { Log::SetSink(previous_); }
    // The installed sink holds this object's address, and a copy would restore the old sink twice.
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    bool Contains(LogLevel level, const std::string& text) const {
        for (auto& [l, t] : lines)
            if (l == level && t == text) return true;
        return false;
    }
    std::size_t Count(const std::string& text) const {
        std::size_t n = 0;
        // Adds 1 for a whole-text match at any level.
        for (auto& [l, t] : lines) n += t == text;
        return n;
    }
    std::vector<std::pair<LogLevel, std::string>> lines;

private:
    Log::Sink previous_;
};
