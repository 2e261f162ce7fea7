#pragma once
// A request target split into its path and its query's fields (percent-decoded).
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace server {

struct Target {
    std::string path;
    std::map<std::string, std::string> query;
};

// Nothing when the target is malformed: a bad %-escape, or a field given twice.
std::optional<Target> ParseTarget(std::string_view target);
// Nothing for a bad escape, or one that decodes to a zero byte.
std::optional<std::string> PercentDecode(std::string_view text, bool plusIsSpace);

}  // namespace server
