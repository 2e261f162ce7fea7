/*
 * Hands lists of arguments to ParseGameOptions and checks that each yields either filled options
 * or the exact error text. One test reads a full headless run field by field, and the other walks
 * a table of wrong argument lists.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Options.h"

TEST(GameOptions, ReadsTheHeadlessRun) {
    auto parsed = ParseGameOptions({"--headless", "--autoplay", "--games", "3", "--seed", "42", "--data-dir", "/tmp/x",
                                    "--fps", "30", "--quiet"});
    // The options are dereferenced next, so an empty result has to stop the test here.
    ASSERT_TRUE(parsed.options) << parsed.error;
    const GameOptions& o = *parsed.options;
    EXPECT_TRUE(o.headless && o.autoplay && o.quiet);
    EXPECT_EQ(o.games, 3);
    EXPECT_EQ(o.seed, 42u);
    EXPECT_EQ(o.dataDir, "/tmp/x");
    EXPECT_EQ(o.fps, 30);
}

TEST(GameOptions, WrongWordsSayWhatIsWrong) {
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    // "2x" starts with a number but has a tail, and "nan" compares false with both bounds, so a
    // plain below-1 or above-1000 check would let it through.
    const Case cases[] = {
        {{"--bogus"}, "unknown argument \"--bogus\""},
        {{"--headless", "--autoplay", "--games", "0"}, "--games takes a whole number of at least 1, not \"0\""},
        {{"--headless", "--autoplay", "--games", "2x"}, "--games takes a whole number of at least 1, not \"2x\""},
        {{"--headless", "--autoplay", "--games"}, "--games needs a number"},
        {{"--headless", "--autoplay", "--seed", "-1"}, "--seed takes a whole number from 0 up, not \"-1\""},
        {{"--headless", "--autoplay", "--fps", "0"}, "--fps takes a number from 1 to 1000, not \"0\""},
        {{"--headless", "--autoplay", "--fps", "nan"}, "--fps takes a number from 1 to 1000, not \"nan\""},
        {{"--autoplay"}, "--autoplay goes with --headless"},
        {{"--headless"}, "--headless needs --autoplay: without a window nothing else plays the game"},
        {{"--data-dir"}, "--data-dir needs a folder"},
        {{"--window"}, "--window needs a value"},
    };
    for (const Case& c : cases) {
        auto parsed = ParseGameOptions(c.args);
        EXPECT_FALSE(parsed.options) << c.message;
        EXPECT_EQ(parsed.error, c.message);
    }
}
