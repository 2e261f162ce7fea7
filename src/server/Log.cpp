/*
 * Writes each log line to standard error with a UTC time stamp, unless logging is quiet.
 */
#include "server/Log.h"

#include <atomic>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <string>

namespace server {
namespace {
std::mutex gLock;
std::atomic<bool> gQuiet{false};
}  // namespace

void SetLogQuiet(bool quiet) { gQuiet = quiet; }

void LogLine(std::string_view line) {
    if (gQuiet) return;
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc);
    // The line is put together before the lock is taken and goes out in one write, so threads
    // cannot mix their text.
    std::string text = std::string(stamp) + " " + std::string(line) + "\n";
    std::lock_guard<std::mutex> guard(gLock);
    std::fwrite(text.data(), 1, text.size(), stderr);
}

}  // namespace server
