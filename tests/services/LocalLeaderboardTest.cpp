// The local leaderboard: the best of each player kept in the data folder's table, the screen
// drawn over the scene in score order with the player's own row marked, and
// "match3 leaderboard" printing the same table.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/LeaderboardCommand.h"
#include "engine/ui/TextLabel.h"
#include "persistence/TestSupport.h"
#include "services/GPGSIds.h"
#include "services/ServicesWorld.h"
#include "services/standin/LeaderboardStore.h"
#include "services/standin/LocalGames.h"

namespace {
using testsupport::TempFolder;

std::string Leaderboard(const std::vector<std::string>& args, int expectedStatus = 0) {
    std::ostringstream out, err;
    EXPECT_EQ(RunLeaderboardCommand(args, out, err), expectedStatus) << err.str();
    return out.str() + err.str();
}

TEST(LocalLeaderboard, KeepsEachPlayersBestWithNamesStoredVerbatim) {
    TempFolder folder;
    const std::string awkward = "Robert'); DROP TABLE leaderboard;--";
    {
        auto store = LeaderboardStore::OpenFolder(folder.path());
        store->Submit("b", "p1", "Ann", 300);
        store->Submit("b", "p2", awkward, 500);
        store->Submit("b", "p1", "Ann", 200);  // lower: the best stays
        store->Submit("other", "p1", "Ann", 1);
    }
    auto store = LeaderboardStore::OpenFolderForReading(folder.path());
    ASSERT_TRUE(store);
    const auto entries = store->Entries("b");
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].playerName, awkward);
    EXPECT_EQ(entries[0].score, 500);
    EXPECT_EQ(entries[1].score, 300);
    EXPECT_EQ(store->Boards(), (std::vector<std::string>{"b", "other"}));
    EXPECT_EQ(LeaderboardLines(entries, "p1"),
              (std::vector<std::string>{" 1. Robert'); DROP T          500", " 2. Ann                       300 *"}));
}

TEST(LocalLeaderboard, TheScreenAndTheCommandShowTheSameTable) {
    TempFolder folder;
    LeaderboardStore::OpenFolder(folder.path())->Submit(GPGSIds::leaderboard_best_score, "rival", "Rival", 9000);
    games::Install(std::make_shared<LocalGames>());
    LocalGames& local = LocalGames::Use();
    local.script.dataFolder = folder.path();
    {
        ServicesWorld world;
        world.Launch(kMenuScene);
        SaveData::HighScore = 1200;
        SaveData::SaveHighScore();
        world.Press("MenuLeaderboardButton");
        world.backend.RunFor(1);
        ASSERT_TRUE(local.ScreenOpen());
        // The score reported on the way in is on the screen once it has landed.
        // The command marks the player's row with "*" and says what the mark means; the screen
        // shows it in gold and says so.
        const std::vector<std::string> expected = {" 1. Rival                    9000", " 2. You                      1200"};
        EXPECT_EQ(world.Text("LeaderboardRow1"), expected[0]);
        EXPECT_EQ(world.Text("LeaderboardRow2"), expected[1]);
        EXPECT_NE(world.Object("LeaderboardRow2").Find<TextLabel>()->color, Colors::White) << "the player's row stands out";
        EXPECT_EQ(world.Object("LeaderboardRow1").Find<TextLabel>()->color, Colors::White);
        EXPECT_EQ(world.Text("LeaderboardLegend"), "Your scores are in gold");
        EXPECT_EQ(world.Text("LeaderboardCloseButton"), "Close");

        // It keeps presses from the scene below, and stays over it through a change of
        // scene until closed.
        world.Press("PlayButton");
        EXPECT_EQ(world.ActiveName(), kMenuScene);
        world.Shell().PlayGame();
        ASSERT_TRUE(world.WaitForScene(kGameScene));
        ASSERT_TRUE(world.Find("LeaderboardScreen"));
        world.Press("LeaderboardCloseButton");
        EXPECT_FALSE(world.Find("LeaderboardScreen"));

        EXPECT_EQ(Leaderboard({"--data-dir", folder.path().string()}),
                  local.script.boardTitle + " (" + GPGSIds::leaderboard_best_score + ")\n" + expected[0] + "\n" + expected[1] +
                      " *\n(* marks this device's scores)\n");
    }
    games::Install(nullptr);
}

// The data folder removed while the game runs: the next score makes the table anew rather
// than be refused by a store whose file is gone; a folder that cannot be made again is said
// once, however many scores fail after it.
TEST(LocalLeaderboard, AFolderRemovedWhileTheGameRunsIsMadeAgainOrSaidOnce) {
    TempFolder parent;
    const std::filesystem::path folder = parent.path() / "data";
    std::filesystem::create_directories(folder);
    games::Install(std::make_shared<LocalGames>());
    LocalGames& local = LocalGames::Use();
    local.script.dataFolder = folder;
    local.script.latency = 0;
    {
        testsupport::LogCapture log;
        auto complaints = [&] {
            std::vector<std::string> said;
            for (const auto& line : log.lines)
                if (line.level != LogLevel::Info) said.push_back(line.text);
            return said;
        };
        ServicesWorld world;
        world.Launch(kMenuScene);
        local.Authenticate([](bool) {});
        world.backend.RunFor(0.1);
        auto report = [&](std::int64_t score) {
            bool kept = false;
            local.ReportScore(score, GPGSIds::leaderboard_best_score, [&](bool success) { kept = success; });
            world.backend.RunFor(0.1);
            return kept;
        };
        ASSERT_TRUE(report(100));
        std::filesystem::remove_all(folder);
        EXPECT_TRUE(report(200));
        auto store = LeaderboardStore::OpenFolderForReading(folder);
        ASSERT_TRUE(store);
        ASSERT_EQ(store->Entries(GPGSIds::leaderboard_best_score).size(), 1u);
        EXPECT_EQ(store->Entries(GPGSIds::leaderboard_best_score)[0].score, 200);
        store.reset();
        EXPECT_EQ(complaints(), std::vector<std::string>{});

        // Where a file now stands in the folder's place, nothing can be kept.
        std::filesystem::remove_all(folder);
        std::ofstream(folder) << "not a folder";
        EXPECT_FALSE(report(300));
        EXPECT_FALSE(report(400));
        EXPECT_EQ(complaints().size(), 1u);
    }
    games::Install(nullptr);
}

TEST(LocalLeaderboard, TheCommandOnAnEmptyFolderAndWithBadWords) {
    TempFolder folder;
    EXPECT_EQ(Leaderboard({"--data-dir", folder.path().string()}), "Best scores\n(no scores yet)\n");
    EXPECT_FALSE(std::filesystem::exists(folder.path() / LeaderboardStore::kFileName)) << "reading creates nothing";
    for (const std::vector<std::string>& words : {std::vector<std::string>{"--data-dir"}, {"list"}, {"--data-dir", "a", "--data-dir", "b"}}) {
        std::ostringstream out, err;
        EXPECT_EQ(RunLeaderboardCommand(words, out, err), 2);
        EXPECT_NE(err.str().find("usage: match3 leaderboard"), std::string::npos);
    }
}

}  // namespace
