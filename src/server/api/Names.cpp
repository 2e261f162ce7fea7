/*
 * Decides which texts are acceptable as display names, board names, submit ids and nonces.
 * CleanName trims the name, then walks it one code point at a time with NextCodePoint and tests
 * each against IsNameCharacter, which hands non-ASCII ones to IsWideLetter. The three identifier
 * checks are ASCII only and share AllOf, which works on bytes. No function keeps state between
 * calls.
 */
#include "server/api/Names.h"

#include <cstdint>

namespace server {
namespace {

// One code point from UTF-8, or nothing for a malformed, overlong or surrogate sequence.
std::optional<std::uint32_t> NextCodePoint(std::string_view text, std::size_t& at) {
    // The caller must pass `at` below the text's size. It moves only on success, past the whole
    // sequence.
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t length = 0;
    std::uint32_t point = 0;
    if (lead < 0x80) {
        ++at;
        return lead;
    } else if ((lead & 0xe0) == 0xc0) {
        length = 2;
        point = lead & 0x1f;
    } else if ((lead & 0xf0) == 0xe0) {
        length = 3;
        point = lead & 0x0f;
    } else if ((lead & 0xf8) == 0xf0) {
        length = 4;
        point = lead & 0x07;
    } else {
        return std::nullopt;
    }
    if (at + length > text.size()) return std::nullopt;
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xc0) != 0x80) return std::nullopt;
        // Each following byte adds six bits: C3 A9 starts as 3, then 3 * 64 + 0x29 gives 0xe9.
        point = point << 6 | (next & 0x3f);
    }
    // Indexed by sequence length, the least value that needs that many bytes. C0 80 decodes to 0,
    // below 0x80, and is refused, so a character has one accepted encoding.
    static constexpr std::uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (point < kSmallest[length] || point > 0x10ffff || (point >= 0xd800 && point <= 0xdfff)) return std::nullopt;
    at += length;
    return point;
}

// Letters beyond ASCII without a Unicode table: the blocks of the world's scripts are let in,
// and the ranges that hold controls, spaces, punctuation, symbols, emoji and private use are
// kept out.
bool IsWideLetter(std::uint32_t c) {
    if (c < 0xc0 || c == 0xd7 || c == 0xf7) return false;               // C1 controls, Latin-1 signs
    if (c >= 0x2000 && c <= 0x2bff) return false;                       // punctuation, symbols, arrows
    if (c >= 0x2e00 && c <= 0x2e7f) return false;                       // more punctuation
    if (c >= 0x3000 && c <= 0x303f) return false;                       // CJK punctuation
    if (c >= 0xe000 && c <= 0xf8ff) return false;                       // private use
    if (c >= 0xfe00 && c <= 0xfe6f) return false;                       // variation selectors, forms
    // The gaps leave the fullwidth letters in: 0xff21 to 0xff3a here, and 0xff41 to 0xff5a before
    // the next range.
    if ((c >= 0xff00 && c <= 0xff20) || (c >= 0xff3b && c <= 0xff40)) return false;  // fullwidth signs
    if (c >= 0xff5b && c <= 0xff65) return false;
    // Refuses 0xfff0 to 0xffff and everything from 0x1f000 up, so 0x1f600 fails while 0x20000
    // fails too; 0x10000 to 0x1efff pass.
    if (c >= 0xfff0) return c >= 0x10000 && c < 0x1f000;                // specials; emoji and beyond
    return true;
}

bool IsNameCharacter(std::uint32_t c) {
    if (c < 0x80) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' || c == '_' ||
               c == '-' || c == '.' || c == '\'';
    }
    return IsWideLetter(c);
}

// Lengths are in bytes, which equal characters here because the predicates passed in accept ASCII
// only.
template <typename Allowed>
bool AllOf(std::string_view text, std::size_t least, std::size_t most, Allowed allowed) {
    if (text.size() < least || text.size() > most) return false;
    for (char c : text) {
        if (!allowed(c)) return false;
    }
    return true;
}

}  // namespace

std::optional<std::string> CleanName(std::string_view name) {
    while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    std::size_t characters = 0;
    for (std::size_t at = 0; at < name.size();) {
        const std::optional<std::uint32_t> point = NextCodePoint(name, at);
        if (!point || !IsNameCharacter(*point)) return std::nullopt;
        // The limit counts code points, not bytes: 24 three-byte letters make 72 bytes and still
        // pass. A combining mark counts as one of its own.
        if (++characters > kMaxNameCharacters) return std::nullopt;
    }
    // A name of spaces alone is empty after trimming and is refused here.
    if (characters == 0) return std::nullopt;
    return std::string(name);
}

std::string DefaultName(const std::string& playerId) { return "Player " + playerId.substr(0, 6); }

bool IsBoardName(std::string_view board) {
    return AllOf(board, 1, 32, [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-'; });
}

bool IsSubmitId(std::string_view id) {
    return AllOf(id, 1, 64, [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    });
}

bool IsNonceText(std::string_view nonce) {
    // Equal bounds make the length exact, and uppercase hex is refused.
    return AllOf(nonce, 32, 32, [](char c) { return (c >= 'a' && c <= 'f') || (c >= '0' && c <= '9'); });
}

}  // namespace server
