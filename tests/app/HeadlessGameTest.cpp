// The headless game end to end: real scenes, real pointer events, the real store on disk.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "app/HeadlessGame.h"
#include "engine/prefs/PreferenceStore.h"
#include "persistence/SaveData.h"
#include "persistence/TestSupport.h"

namespace {
using testsupport::TempFolder;
std::string PlayHeadless(const std::string& dataDir, std::uint64_t seed, int games) {
    GameOptions options;
    options.headless = options.autoplay = true;
    options.quiet = true;
    options.games = games;
    options.seed = seed;
    options.dataDir = dataDir;
    std::ostringstream out, err;
    EXPECT_EQ(RunHeadlessGame(options, out, err), 0) << err.str();
    return out.str();
}
}  // namespace

TEST(HeadlessGame, GamesReachGameOverAndTheStoredBestIsTheHighestScorePlayed) {
    TempFolder folder;
    std::string output = PlayHeadless(folder.path().string(), 5, 4);

    int highest = 0, games = 0;
    std::istringstream lines(output);
    for (std::string text; std::getline(lines, text);) {
        int game, score, moves, best, clears, maxCombo, hearts, items;
        if (std::sscanf(text.c_str(), "game %d: score=%d moves=%d best=%d clears=%d maxcombo=%d hearts=%d items=%d", &game,
                        &score, &moves, &best, &clears, &maxCombo, &hearts, &items) != 8)
            continue;
        ++games;
        highest = std::max(highest, score);
        EXPECT_EQ(best, highest) << text;
        EXPECT_GT(moves, 0) << "the bot made line-making swaps";
        EXPECT_GE(clears, 3 * moves) << "every move clears at least three tiles";
    }
    EXPECT_EQ(games, 4);
    EXPECT_NE(output.find("4 games: mean score"), std::string::npos);

    auto store = PreferenceStore::OpenFolder(folder.path());
    auto previous = Preferences::Install(std::move(store));
    SaveData::HighScore = 0;
    SaveData::LoadHighScore();
    EXPECT_EQ(SaveData::HighScore, highest);
    Preferences::Install(std::move(previous));
}

TEST(HeadlessGame, TheSameSeedGivesTheSameOutput) {
    TempFolder first, second;
    EXPECT_EQ(PlayHeadless(first.path().string(), 11, 2), PlayHeadless(second.path().string(), 11, 2));
}

TEST(HeadlessGame, AChaosRunKeepsEveryInvariantAndReplaysFromItsSeed) {
    TempFolder first, second;
    auto chaos = [](const std::string& dir) {
        GameOptions options;
        options.headless = options.autoplay = options.chaos = options.quiet = true;
        options.games = 6;
        options.seed = 4;
        options.dataDir = dir;
        std::ostringstream out, err;
        EXPECT_EQ(RunHeadlessGame(options, out, err), 0) << err.str();
        EXPECT_NE(err.str().find("chaos run with seed 4"), std::string::npos);
        return out.str();
    };
    std::string output = chaos(first.path().string());
    EXPECT_NE(output.find("6 games: mean score"), std::string::npos);
    EXPECT_EQ(chaos(second.path().string()), output);
}

// Game 570 of seed 1 is a good one: the bot keeps earning bonus time and plays on for more than
// ten minutes of virtual time, scoring all along. A long game that scores is not a stuck one.
TEST(HeadlessGame, AGameThatKeepsScoringPastTenMinutesIsPlayedToTheEnd) {
    TempFolder folder;
    const std::string output = PlayHeadless(folder.path().string(), 1, 570);
    EXPECT_NE(output.find("game 570: score="), std::string::npos) << output.substr(output.size() > 400 ? output.size() - 400 : 0);
    EXPECT_NE(output.find("570 games: mean score"), std::string::npos);
}

// The chaos run checks the stored best against the best played; a folder that already holds a
// higher best than this run plays is no broken invariant.
TEST(HeadlessGame, AChaosRunOnAFolderWithAHigherBestStartsFromIt) {
    TempFolder folder;
    {
        testsupport::ActiveStore store(PreferenceStore::OpenFolder(folder.path()));
        SaveData::HighScore = 999999;
        ASSERT_TRUE(SaveData::SaveHighScore());
    }
    GameOptions options;
    options.headless = options.autoplay = options.chaos = options.quiet = true;
    options.games = 2;
    options.seed = 4;
    options.dataDir = folder.path().string();
    std::ostringstream out, err;
    EXPECT_EQ(RunHeadlessGame(options, out, err), 0) << err.str();
    EXPECT_NE(out.str().find("best 999999"), std::string::npos) << out.str();
}
