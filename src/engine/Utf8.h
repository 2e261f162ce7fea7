#pragma once
// UTF-8 as the game reads it, one rule wherever text is read (a line drawn, a name shown).
// A character is well formed when its length is what its first byte says and every byte
// after the first is a continuation byte. It must also use its shortest form, and be neither
// a UTF-16 surrogate nor past U+10FFFF. Anything else is not a character, and the caller decides
// what such a byte becomes.
#include <cstddef>
#include <string_view>

struct Utf8Character {
    char32_t code = 0;
    std::size_t length = 0;  // bytes; 0 when the bytes at `at` are not a well-formed character
};

Utf8Character DecodeUtf8(std::string_view text, std::size_t at);
