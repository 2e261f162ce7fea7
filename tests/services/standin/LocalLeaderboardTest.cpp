// The local leaderboard: the best of each player kept in the data folder's table, the screen
// drawn over the scene in score order with the player's own row marked, and
// "match3 leaderboard" printing the same table.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>

#include "app/LeaderboardCommand.h"
#include "engine/ui/TextLabel.h"
#include "persistence/TestSupport.h"
#include "services/GPGSIds.h"
#include "services/ServicesWorld.h"
#include "services/standin/LeaderboardStore.h"
#include "services/standin/LocalGames.h"
#include "support/StoreDamage.h"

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
        ASSERT_EQ(complaints().size(), 1u);
        EXPECT_NE(complaints()[0].find("was removed while the game ran; made it again"), std::string::npos) << complaints()[0];
        log.lines.clear();

        // The preference store's next save makes the folder again first; the leaderboard must
        // not go on writing into its removed file then.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        EXPECT_TRUE(report(250));
        store = LeaderboardStore::OpenFolderForReading(folder);
        ASSERT_TRUE(store) << "the score went into a file no one can see";
        EXPECT_EQ(store->Entries(GPGSIds::leaderboard_best_score)[0].score, 250);
        store.reset();
        EXPECT_EQ(complaints().size(), 1u) << "once for each removal";
        log.lines.clear();

        // Where a file now stands in the folder's place, nothing can be kept.
        std::filesystem::remove_all(folder);
        std::ofstream(folder) << "not a folder";
        EXPECT_FALSE(report(300));
        EXPECT_FALSE(report(400));
        EXPECT_EQ(complaints().size(), 1u) << ::testing::PrintToString(complaints());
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

std::string Bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::filesystem::path> KeptAside(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> kept;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("leaderboard.db.", 0) == 0 && name.find("-wal") == std::string::npos && name.find("-shm") == std::string::npos)
            kept.push_back(entry.path());
    }
    return kept;
}

// A leaderboard file that is damaged or not ours: the command reports it and changes nothing;
// the game keeps it aside unchanged, says so once, and starts a new file that keeps its scores.
TEST(LocalLeaderboard, ADamagedOrForeignFileIsKeptAsideOnceAndANewOneKeepsTheScores) {
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> damage;
        const char* said;
    };
    const std::vector<Case> cases = {
        {"garbage", storedamage::WriteGarbage, "is damaged"},
        {"cut short by one byte", storedamage::CutOneByte, "is damaged"},
        {"the table's page overwritten",
         [](const auto& file) {
             std::fstream io(file, std::ios::binary | std::ios::in | std::ios::out);
             io.seekp(4096);
             io << std::string(4096, '\x5a');
         },
         "is damaged"},
        {"empty", storedamage::MakeEmpty, "is not a leaderboard"},
        {"another program's database", storedamage::MakeForeignDatabase, "is not a leaderboard"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const auto file = folder.path() / LeaderboardStore::kFileName;
        LeaderboardStore::OpenFolder(folder.path())->Submit("b", "p1", "Ann", 300);
        c.damage(file);
        const std::string damaged = Bytes(file);

        const std::string said = Leaderboard({"--data-dir", folder.path().string()}, 1);
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
        EXPECT_TRUE(Bytes(file) == damaged) << "the command changed the file";

        testsupport::LogCapture log;
        LeaderboardStore::OpenFolder(folder.path())->Submit("b", "p1", "Ann", 400);
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_NE(log.lines[0].text.find(c.said), std::string::npos) << log.lines[0].text;
        const auto kept = KeptAside(folder.path());
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_TRUE(Bytes(kept[0]) == damaged) << "the damaged file was changed";
        EXPECT_NE(Leaderboard({"--data-dir", folder.path().string()}).find("Ann                       400"), std::string::npos);
    }
}

TEST(LocalLeaderboard, DamageMetByAWriteKeepsTheFileAsideAndANewOneKeepsEveryScore) {
    TempFolder folder;
    const auto file = folder.path() / LeaderboardStore::kFileName;
    LeaderboardStore::OpenFolder(folder.path())->Submit("b", "rival", "Rival", 900);
    testsupport::LogCapture log;
    auto store = LeaderboardStore::OpenFolder(folder.path());
    storedamage::OverwriteTablePageUnder(file);
    const std::string damaged = Bytes(file);
    EXPECT_NO_THROW(store->Submit("b", "p1", "Ann", 300));
    EXPECT_NO_THROW(store->Submit("b", "p1", "Ann", 500));
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].text.find("found damaged while the game ran"), std::string::npos) << log.lines[0].text;
    const auto kept = KeptAside(folder.path());
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_TRUE(Bytes(kept[0]) == damaged);
    store.reset();
    EXPECT_EQ(Leaderboard({"--data-dir", folder.path().string()}),
              "Best scores (b)\n 1. Rival                     900\n 2. Ann                       500\n");
}

// Names come from the games service as the player typed them: shown, they can neither move the
// cursor nor break the line, and a long one is cut between characters.
TEST(LocalLeaderboard, NamesAreShownEscapedAndCutBetweenCharacters) {
    const struct {
        std::string name, shown;
    } cases[] = {
        {"Ann", "Ann             "},
        {"\x1b[2Jgone", "\\x1B[2Jgone     "},
        {"two\nlines", "two\\x0Alines    "},
        {"\xC3\xA9t\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E \xF0\x9F\x8E\xAE", "\xC3\xA9t\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E \xF0\x9F\x8E\xAE       "},
        {"\xE6\x97\xA5\xE6\x97\xA5\xE6\x97\xA5\xE6\x97\xA5\xE6\x97\xA5\xE6\x97\xA5\xE6\x97\xA5\xE6\x97\xA5\xE6\x97\xA5\xE6\x97\xA5\xE6\x97\xA5\xE6\x97\xA5\xE6\x97\xA5\xE6\x97\xA5\xE6\x97\xA5\xE6\x97\xA5\xE6\x97\xA5",
         "\xE6\x97\xA5\xE6\x97\xA5\xE6\x97\xA5\xE6\x97\xA5\xE6\x97\xA5\xE6\x97\xA5\xE6\x97\xA5\xE6\x97\xA5\xE6\x97\xA5\xE6\x97\xA5\xE6\x97\xA5\xE6\x97\xA5\xE6\x97\xA5\xE6\x97\xA5\xE6\x97\xA5\xE6\x97\xA5"},
        {"broken \xE6\x97 byte", "broken \\xE6\\x97 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto lines = LeaderboardLines({{"p", c.name, 7}}, "");
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0], " 1. " + c.shown + "            7");
    }
}

}  // namespace

// In SQLite's max() a text sorts above every integer, so a score stored as text never moved
// again while every report said it was kept.
TEST(LocalLeaderboard, AScoreStoredAsTextIsMalformedAndTheNextScoreReplacesIt) {
    TempFolder folder;
    const auto file = folder.path() / LeaderboardStore::kFileName;
    LeaderboardStore::OpenFolder(folder.path())->Submit("b", "p1", "Ann", 100);
    LeaderboardStore::OpenFolder(folder.path())->Submit("b", "p2", "Bob", 700);
    {
        sqlite3* db = nullptr;
        sqlite3_open(file.c_str(), &db);
        ASSERT_EQ(sqlite3_exec(db, "UPDATE leaderboard SET score = '9000 points' WHERE player = 'p1'", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    testsupport::LogCapture log;
    auto store = LeaderboardStore::OpenFolder(folder.path());
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].text.find("the score of \"p1\" on \"b\" is not a number"), std::string::npos) << log.lines[0].text;
    ASSERT_EQ(store->Entries("b").size(), 1u) << "a malformed row is left out";

    EXPECT_TRUE(store->Submit("b", "p1", "Ann", 300));
    EXPECT_TRUE(store->Submit("b", "p2", "Bob", 200));
    store.reset();
    auto reread = LeaderboardStore::OpenFolderForReading(folder.path());
    ASSERT_EQ(reread->Entries("b").size(), 2u);
    EXPECT_EQ(reread->Entries("b")[0].score, 700) << "a lower score does not replace a number";
    EXPECT_EQ(reread->Entries("b")[1].score, 300) << "it replaces the text";
}

TEST(LocalLeaderboard, TheCommandOnADataDirThatIsNotAFolderFails) {
    TempFolder folder;
    std::ofstream(folder.path() / "file") << "x";
    const std::string said = Leaderboard({"--data-dir", (folder.path() / "file").string()}, 1);
    EXPECT_NE(said.find("is not a folder"), std::string::npos) << said;
}
