// The headless game end to end: real scenes, real pointer events, the real store on disk.
#include <gtest/gtest.h>

#include <regex>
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

    std::regex line(R"(game (\d+): score=(\d+) moves=(\d+) best=(\d+) clears=(\d+) maxcombo=(\d+) hearts=(\d+) items=(\d+))");
    int highest = 0, games = 0;
    std::istringstream lines(output);
    for (std::string text; std::getline(lines, text);) {
        std::smatch m;
        if (!std::regex_match(text, m, line)) continue;
        ++games;
        int score = std::stoi(m[2]);
        highest = std::max(highest, score);
        EXPECT_EQ(std::stoi(m[4]), highest) << text;
        EXPECT_GT(std::stoi(m[3]), 0) << "the bot made line-making swaps";
        EXPECT_GE(std::stoi(m[5]), 3 * std::stoi(m[3])) << "every move clears at least three tiles";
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
