/*
 * Each message is checked against the current run's level first, then goes to the one process-wide
 * sink, made on first use.
 */
#include "engine/Log.h"

#include <cstdio>
#include <utility>

#include "engine/RunContext.h"

namespace {
Log::Sink& CurrentSink() {
    static Log::Sink sink = &Log::WriteToStderr;
    return sink;
}
}  // namespace

void Log::Write(LogLevel level, std::string_view text) {
    if (level < RunContext::Current().logMinimum) return;
    // An empty sink is legal and drops the line instead of throwing bad_function_call.
    if (auto& sink = CurrentSink()) sink(level, text);
}

Log::Sink Log::SetSink(Sink sink) { return std::exchange(CurrentSink(), std::move(sink)); }

void Log::SetMinimumLevel(LogLevel level) { RunContext::Current().logMinimum = level; }

const char* Log::LevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Info: return "info";
        case LogLevel::Warning: return "warning";
        case LogLevel::Error: return "error";
    }
    return "info";
}

void Log::WriteToStderr(LogLevel level, std::string_view text) {
    // The text need not end in a null, so its length bounds the print.
    std::fprintf(stderr, "[%s] %.*s\n", LevelName(level), static_cast<int>(text.size()), text.data());
}
