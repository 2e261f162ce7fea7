/*
 * Reads the time from a file at each call, with the system clock as the fallback.
 */
#include "server/FileClock.h"

#include <charconv>
#include <fstream>
#include <string>

namespace server {

std::int64_t FileClock::NowMs() const {
    std::ifstream in(file_);
    std::string line;
    if (!in || !std::getline(in, line)) return real_.NowMs();
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    std::int64_t ms = 0;
    const auto [end, error] = std::from_chars(line.data(), line.data() + line.size(), ms);
    // The number must fill the line: "12x" falls back to the real time instead of counting as 12.
    if (line.empty() || error != std::errc{} || end != line.data() + line.size()) return real_.NowMs();
    return ms;
}

}  // namespace server
