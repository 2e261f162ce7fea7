#pragma once
// The board reads' answers written straight into text: they are most of the traffic, and a
// JSON tree of maps for each entry cost more than finding the entries.
#include <optional>
#include <string>
#include <vector>

#include "server/store/ScoreStore.h"

namespace server {

// A JSON string literal, quotes included.
void AppendJsonString(std::string& out, const std::string& text);
void AppendEntry(std::string& out, const Entry& entry);
// {"board":..,"span":..,"period":..,"total":N, then `rest` (already JSON members) and "}".
std::string BoardAnswer(const BoardKey& key, std::uint64_t total, const std::string& rest);
std::string EntriesMember(const std::vector<Entry>& entries);  // "entries":[...]

}  // namespace server
