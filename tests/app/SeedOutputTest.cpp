// What the board shows moves, pulses and bursts, but the game it shows must be the same game:
// the autoplayed headless run of a seed, log lines and all, is pinned. A picture that held up
// a rule (a drop waiting for its slide, a hint that pressed a tile) changes these lines. So
// does a change in how long the scene flow takes, since the heart countdowns and the moments
// the player acts follow the virtual clock: a fade of another length is a new recording.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "persistence/TestSupport.h"

namespace {
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string RunGame(const std::string& arguments) {
    testsupport::TempFolder folder;
    std::string command = std::string(MATCH3_BINARY) + " --headless --autoplay --games 20 " + arguments +
                          " --data-dir '" + folder.path().string() + "' 2>&1";
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
        EXPECT_EQ(pclose(pipe), 0) << command;
    } else {
        ADD_FAILURE() << "cannot start " << command;
    }
    return output;
}
}  // namespace

TEST(SeedOutput, TwentyGamesOfASeedPlayAsTheyAlwaysHave) {
    for (const char* seed : {"1", "7", "42"}) {
        SCOPED_TRACE(std::string("seed ") + seed);
        std::string pinned = std::string(MATCH3_TEST_DATA) + "/headless/seed" + seed;
        EXPECT_EQ(RunGame(std::string("--seed ") + seed + " --quiet"), ReadFile(pinned + "-quiet.txt"));
        EXPECT_EQ(RunGame(std::string("--seed ") + seed), ReadFile(pinned + ".txt"));
    }
}
