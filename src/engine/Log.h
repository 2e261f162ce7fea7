#pragma once
// The engine's log: three levels, one line per message. The game writes to stderr as
// "[info] text"; tests swap the sink to capture lines. The sink is the process's: a capture
// sees the lines of every run made inside it (a game session, a test world). The minimum
// level is the current run's (RunContext), as the game's --quiet is an option of one run.
#include <functional>
#include <string>
#include <string_view>

enum class LogLevel { Info, Warning, Error };

class Log {
public:
    using Sink = std::function<void(LogLevel, std::string_view)>;

    static void Info(std::string_view text) { Write(LogLevel::Info, text); }
    static void Warning(std::string_view text) { Write(LogLevel::Warning, text); }
    static void Error(std::string_view text) { Write(LogLevel::Error, text); }
    static void Write(LogLevel level, std::string_view text);

    // Replaces the sink; returns the previous one so a scope can restore it.
    static Sink SetSink(Sink sink);
    // Drops lines below the level for the current run (the game's --quiet).
    static void SetMinimumLevel(LogLevel level);
    static void WriteToStderr(LogLevel level, std::string_view text);
    static const char* LevelName(LogLevel level);
};
