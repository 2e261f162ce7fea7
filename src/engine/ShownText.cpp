/*
 * Cuts stored text into printable pieces; a caller steps through it by adding each piece's bytes
 * to `at`.
 */
#include "engine/ShownText.h"

#include <cstdio>

#include "engine/Utf8.h"

namespace {
std::string Hex(unsigned char byte) {
    char escaped[8];
    std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
    return escaped;
}
}  // namespace

ShownPiece NextShownPiece(const std::string& text, std::size_t at) {
    const std::size_t length = DecodeUtf8(text, at).length;
    const auto byte = static_cast<unsigned char>(text[at]);
    // A malformed byte is escaped alone, so decoding resumes at the very next one.
    if (length == 0 || byte < 0x20 || byte == 0x7F) {
        std::string shown = Hex(byte);
        return {shown, shown.size(), 1};
    }
    // U+0085 is stored as C2 85 and shown as \xC2\x85: 8 columns for 2 bytes.
    if (length == 2 && byte == 0xC2 && static_cast<unsigned char>(text[at + 1]) < 0xA0) {  // a C1 control character
        std::string shown = Hex(byte) + Hex(static_cast<unsigned char>(text[at + 1]));
        return {shown, shown.size(), 2};
    }
    return {text.substr(at, length), 1, length};
}
