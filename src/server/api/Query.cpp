/*
 * Splits a request target at its first question mark and decodes the query into a map. ParseTarget
 * cuts the query at each ampersand and passes both halves of a field through PercentDecode; one
 * bad half refuses the whole target. The path is copied without decoding.
 */
#include "server/api/Query.h"

namespace server {
namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::optional<std::string> PercentDecode(std::string_view text, bool plusIsSpace) {
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '%') {
            // Both digits must lie inside the text: "%41" passes and becomes 4 * 16 + 1 = 65, 'A',
            // while "%4" is refused.
            if (i + 2 >= text.size()) return std::nullopt;
            const int high = HexValue(text[i + 1]);
            const int low = HexValue(text[i + 2]);
            if (high < 0 || low < 0) return std::nullopt;
            c = static_cast<char>(high * 16 + low);
            if (c == '\0') return std::nullopt;
            i += 2;
        } else if (c == '+' && plusIsSpace) {
            c = ' ';
        }
        decoded.push_back(c);
    }
    return decoded;
}

std::optional<Target> ParseTarget(std::string_view target) {
    Target parsed;
    const std::size_t question = target.find('?');
    parsed.path = std::string(target.substr(0, question));
    if (question == std::string_view::npos) return parsed;
    std::string_view query = target.substr(question + 1);
    while (!query.empty()) {
        const std::size_t amp = query.find('&');
        const std::string_view field = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        // Stray separators are harmless: "a=1&&b=2" gives two fields.
        if (field.empty()) continue;
        const std::size_t equals = field.find('=');
        // Without an equals sign the whole field is the name and its value is empty.
        const std::optional<std::string> name = PercentDecode(field.substr(0, equals), true);
        const std::optional<std::string> value =
            PercentDecode(equals == std::string_view::npos ? std::string_view() : field.substr(equals + 1), true);
        if (!name || !value) return std::nullopt;
        // Names are compared after decoding, so "a=1&%61=2" counts as a repeat.
        if (!parsed.query.emplace(*name, *value).second) return std::nullopt;
    }
    return parsed;
}

}  // namespace server
