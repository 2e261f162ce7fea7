/*
 * Builds a board answer as JSON text by appending to strings. BoardAnswer writes the opening
 * members and splices in the caller's finished ones; EntriesMember makes such a member, calling
 * AppendEntry for each entry. Ids, names, board and period pass through AppendJsonString for
 * escaping, while numbers and fixed words are appended as they are.
 */
#include "server/api/BoardJson.h"

namespace server {

void AppendJsonString(std::string& out, const std::string& text) {
    static constexpr char kHex[] = "0123456789abcdef";
    out.push_back('"');
    for (char c : text) {
        // Where char is signed, a UTF-8 byte of 0x80 or more is negative and would pass for a
        // control character without this cast.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out.push_back('\\');
            out.push_back(c);
        } else if (byte < 0x20) {
            out.append("\\u00");
            out.push_back(kHex[byte >> 4]);
            out.push_back(kHex[byte & 15]);
        } else {
            out.push_back(c);
        }
    }
    out.push_back('"');
}

void AppendEntry(std::string& out, const Entry& entry) {
    out.append("{\"rank\":").append(std::to_string(entry.rank));
    out.append(",\"player_id\":");
    AppendJsonString(out, entry.playerId);
    out.append(",\"name\":");
    AppendJsonString(out, entry.name);
    out.append(",\"score\":").append(std::to_string(entry.score));
    out.append(",\"tie\":").append(std::to_string(entry.tie));
    out.append(entry.serverDealt ? ",\"dealt\":\"server\"" : ",\"dealt\":\"device\"");
    out.append(entry.hasRecord ? ",\"has_record\":true}" : ",\"has_record\":false}");
}

// `rest` must hold at least one member, because a comma is written before it unconditionally.
std::string BoardAnswer(const BoardKey& key, std::uint64_t total, const std::string& rest) {
    std::string out;
    out.reserve(96 + rest.size());
    out.append("{\"board\":");
    AppendJsonString(out, key.board);
    out.append(",\"span\":\"").append(SpanName(key.span)).append("\",\"period\":");
    AppendJsonString(out, key.period);
    out.append(",\"total\":").append(std::to_string(total)).push_back(',');
    out.append(rest).push_back('}');
    return out;
}

std::string EntriesMember(const std::vector<Entry>& entries) {
    std::string out = "\"entries\":[";
    out.reserve(16 + entries.size() * 96);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (i > 0) out.push_back(',');
        AppendEntry(out, entries[i]);
    }
    out.push_back(']');
    return out;
}

}  // namespace server
