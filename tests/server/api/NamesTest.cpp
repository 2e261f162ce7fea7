/*
 * Pins down which text is accepted as a player name, board name, submit id or nonce, and how a
 * request target splits into a path and decoded query fields. The name and query parsers return an
 * optional, so refused input comes back empty instead of repaired or half parsed. The other checks
 * are plain yes or no predicates, tried on both sides of their length limits.
 */
#include "server/api/Names.h"

#include <gtest/gtest.h>

#include "server/api/Query.h"

namespace server {
namespace {

TEST(Names, WhatANameMayBe) {
    using namespace std::string_view_literals;
    struct Case {
        // A view carries its own length, so the case with a NUL in the middle reaches CleanName
        // with all 5 bytes instead of ending at "nul".
        std::string_view given;
        const char* kept;  // nullptr: refused
    };
    const Case cases[] = {
        {"Ann", "Ann"},
        {"  Ann Lee  ", "Ann Lee"},
        {"O'Neil_2.0-x", "O'Neil_2.0-x"},
        {"Zoë", "Zoë"},
        {"Ægir Þór", "Ægir Þór"},
        {"Дмитрий", "Дмитрий"},
        {"山田太郎", "山田太郎"},
        {"abcdefghijklmnopqrstuvwx", "abcdefghijklmnopqrstuvwx"},          // 24
        {"éééééééééééééééééééééé é", "éééééééééééééééééééééé é"},          // 24 characters, 48 bytes
        {"abcdefghijklmnopqrstuvwxy", nullptr},                            // 25
        {"", nullptr},
        {"    ", nullptr},
        {"<b>bold</b>", nullptr},
        {"a\"b", nullptr},
        {"tab\there", nullptr},
        {"new\nline", nullptr},
        {std::string_view("nul\0x", 5), nullptr},
        {"emoji 😀", nullptr},
        {"dash — dash", nullptr},
        {"\xc3", nullptr},          // cut short
        {"\xc0\xaf", nullptr},      // overlong
        {"\xed\xa0\x80", nullptr},  // a surrogate
        {"\xc2\x85", nullptr},      // a C1 control
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.given));
        const std::optional<std::string> kept = CleanName(c.given);
        if (c.kept) {
            // Must stop here on a refusal, as the next line dereferences the optional.
            ASSERT_TRUE(kept);
            EXPECT_EQ(*kept, c.kept);
        } else {
            EXPECT_FALSE(kept);
        }
    }
    EXPECT_EQ(DefaultName("abcdef0123456789"), "Player abcdef");
}

TEST(Names, BoardsSubmitIdsAndNonces) {
    EXPECT_TRUE(IsBoardName("main"));
    EXPECT_TRUE(IsBoardName("a_b-9"));
    EXPECT_FALSE(IsBoardName("Main"));
    EXPECT_FALSE(IsBoardName(""));
    // One past the limit tried here; the 64 and 65 character submit ids below bracket their limit
    // the same way, while a nonce must be exactly 32 characters, with lower case f taken and upper
    // case F not.
    EXPECT_FALSE(IsBoardName(std::string(33, 'a')));
    EXPECT_TRUE(IsSubmitId(std::string(64, 'Z')));
    EXPECT_FALSE(IsSubmitId(std::string(65, 'Z')));
    EXPECT_FALSE(IsSubmitId("a b"));
    EXPECT_FALSE(IsSubmitId(""));
    EXPECT_TRUE(IsNonceText(std::string(32, 'f')));
    EXPECT_FALSE(IsNonceText(std::string(32, 'F')));
    EXPECT_FALSE(IsNonceText(std::string(31, 'f')));
}

TEST(Query, FieldsAreDecodedAndMalformedOnesRefused) {
    // The doubled & leaves an empty piece, which is skipped, and d without an = becomes a field
    // with an empty value. Both %41 and the lower case %2f are decoded.
    const std::optional<Target> target = ParseTarget("/v1/x?a=1&b=two+words&c=%41%2f&&d");
    ASSERT_TRUE(target);
    EXPECT_EQ(target->path, "/v1/x");
    EXPECT_EQ(target->query.at("a"), "1");
    EXPECT_EQ(target->query.at("b"), "two words");
    EXPECT_EQ(target->query.at("c"), "A/");
    EXPECT_EQ(target->query.at("d"), "");
    for (const char* bad : {"/x?a=%", "/x?a=%4", "/x?a=%zz", "/x?a=%00", "/x?a=1&a=2"}) {
        EXPECT_FALSE(ParseTarget(bad)) << bad;
    }
}

}  // namespace
}  // namespace server
