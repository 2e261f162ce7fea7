/*
 * Converts player ids between a 64-bit number and 16 hex digits, highest digit first, with exactly
 * one text for each number.
 */
#include "server/PlayerId.h"

#include <sodium.h>

namespace server {

std::string MakePlayerId() {
    std::uint64_t bits = 0;
    randombytes_buf(&bits, sizeof bits);
    return PlayerIdFromBits(bits);
}

bool IsPlayerId(std::string_view text) { return PlayerIdBits(text).has_value(); }

std::optional<std::uint64_t> PlayerIdBits(std::string_view text) {
    if (text.size() != 16) return std::nullopt;
    std::uint64_t bits = 0;
    for (char c : text) {
        unsigned digit = 0;
        if (c >= '0' && c <= '9') {
            digit = static_cast<unsigned>(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            digit = static_cast<unsigned>(c - 'a' + 10);
        } else {
            return std::nullopt;
        }
        // Moves the earlier digits up four bits: after 'a', reading '3' turns 0xa into 0xa3.
        bits = bits << 4 | digit;
    }
    return bits;
}

std::string PlayerIdFromBits(std::uint64_t bits) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text(16, '0');
    // Fills from the last digit back, so small numbers keep their leading zeros: 10 gives fifteen
    // zeros and an a.
    for (int i = 15; i >= 0; --i) {
        text[static_cast<std::size_t>(i)] = kDigits[bits & 15];
        bits >>= 4;
    }
    return text;
}

}  // namespace server
