#include "engine/ShownText.h"

#include <cstdio>

namespace {
// The length of the UTF-8 character starting at text[at], or 0 when the bytes there are not one.
std::size_t CharacterLength(const std::string& text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || at + length > text.size()) return 0;
    for (std::size_t k = 1; k < length; ++k)
        if ((static_cast<unsigned char>(text[at + k]) & 0xC0) != 0x80) return 0;
    if (length == 2 && lead < 0xC2) return 0;  // an overlong form
    return length;
}

std::string Hex(unsigned char byte) {
    char escaped[8];
    std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
    return escaped;
}
}  // namespace

ShownPiece NextShownPiece(const std::string& text, std::size_t at) {
    const std::size_t length = CharacterLength(text, at);
    const auto byte = static_cast<unsigned char>(text[at]);
    if (length == 0 || byte < 0x20 || byte == 0x7F) {
        std::string shown = Hex(byte);
        return {shown, shown.size(), 1};
    }
    if (length == 2 && byte == 0xC2 && static_cast<unsigned char>(text[at + 1]) < 0xA0) {  // a C1 control character
        std::string shown = Hex(byte) + Hex(static_cast<unsigned char>(text[at + 1]));
        return {shown, shown.size(), 2};
    }
    return {text.substr(at, length), 1, length};
}
