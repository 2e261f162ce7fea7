#include <gtest/gtest.h>

#include <string>

#include "engine/Utf8.h"

// Every reader of text (a line drawn on the web, a name shown on the leaderboard) takes the
// same bytes for a character and refuses the same others.
TEST(Utf8, ReadsWellFormedCharactersAndRefusesEveryOtherForm) {
    struct Case {
        const char* what;
        std::string bytes;
        char32_t code;
        std::size_t length;  // 0: not a character
    };
    const Case cases[] = {
        {"ASCII", "A", U'A', 1},
        {"two bytes", "\xC3\xA9", U'\u00E9', 2},
        {"three bytes", "\xE2\x80\xA6", U'\u2026', 3},
        {"four bytes", "\xF0\x9F\x8E\xB2", U'\U0001F3B2', 4},
        {"the last code point", "\xF4\x8F\xBF\xBF", U'\U0010FFFF', 4},
        {"a lone continuation byte", "\x80", 0, 0},
        {"a lead byte that leads nothing", "\xFF", 0, 0},
        {"cut off at the end", "\xE2\x80", 0, 0},
        {"a stray byte where a continuation belongs", "\xC3\x41", 0, 0},
        {"overlong in two bytes", "\xC0\xAF", 0, 0},
        {"overlong in three bytes", "\xE0\x80\xAF", 0, 0},
        {"overlong in four bytes", "\xF0\x80\x80\xAF", 0, 0},
        {"a UTF-16 surrogate", "\xED\xA0\x80", 0, 0},
        {"past U+10FFFF", "\xF4\x90\x80\x80", 0, 0},
    };
    for (const Case& c : cases) {
        Utf8Character read = DecodeUtf8(c.bytes, 0);
        EXPECT_EQ(read.length, c.length) << c.what;
        if (c.length) {
            EXPECT_EQ(read.code, c.code) << c.what;
        }
    }
    EXPECT_EQ(DecodeUtf8("ab", 2).length, 0u) << "past the end";
    EXPECT_EQ(DecodeUtf8("a\xC3\xA9", 1).code, U'\u00E9') << "read from the middle";
}
