// The data folder failing under the game: read-only, full, deleted while the game runs, or
// holding a damaged prefs.db. Each time the game starts and plays on, the problem is named in
// the log once, a damaged file is kept, and the values of saves that could not be written stay
// in memory for the rest of the run.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>

#include "app/GameSession.h"
#include "engine/ClassWide.h"
#include "engine/storage/FolderLock.h"
#include "hearts_items/HeartRechargeManager.h"
#include "persistence/SaveData.h"
#include "persistence/TestSupport.h"
#include "services/GPGSIds.h"
#include "services/standin/LeaderboardStore.h"
#include "services/standin/LocalGames.h"
#include "support/StoreDamage.h"

using testsupport::ActiveStore;
using testsupport::LogCapture;
using testsupport::LogLine;
using testsupport::TempFolder;

namespace {

constexpr const char* kItem = "ShuffleItem";

// A small memory file system of the test's own; the test is skipped where it cannot be mounted.
class Tmpfs {
public:
    explicit Tmpfs(const std::string& size) {
        if (mount("tmpfs", folder_.path().c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0) mounted_ = true;
        else error_ = std::strerror(errno);
    }
    ~Tmpfs() {
        if (mounted_) umount2(folder_.path().c_str(), MNT_DETACH);
    }
    Tmpfs(const Tmpfs&) = delete;
    Tmpfs& operator=(const Tmpfs&) = delete;

    bool mounted() const { return mounted_; }
    const std::string& error() const { return error_; }
    const std::filesystem::path& path() const { return folder_.path(); }
    bool MakeReadOnly() { return mount("tmpfs", path().c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0; }

private:
    TempFolder folder_;
    bool mounted_ = false;
    std::string error_;
};

#define MOUNT_OR_SKIP(fs)                                                                                   \
    if (!(fs).mounted())                                                                                    \
        GTEST_SKIP() << "cannot mount a tmpfs here (" << (fs).error() << "); run as root with mount rights " \
                        "to test a read-only or full data folder"

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A player's records as saved in an earlier run.
void SaveEarlierRun(const std::filesystem::path& folder) {
    ActiveStore store(PreferenceStore::OpenFolder(folder));
    ASSERT_TRUE(store->OnDisk());
    SaveData::HighScore = 1000;
    ASSERT_TRUE(SaveData::SaveHighScore());
    SaveData::SaveHeartInfo(4);
    ClassWide::ResetAll();
}

// What a game does with its records from start to quit; every value played stays readable.
void StartAndPlay() {
    ClassWide::ResetAll();
    EXPECT_TRUE(SaveData::LoadOption());
    SaveData::LoadHighScore();
    SaveData::LoadHeartInfo();
    SaveData::LoadItemInfo(kItem, 5);
    SaveData::LoadAppQuitTime();

    SaveData::MusicOnOff = "OFF";
    SaveData::SaveOption();
    SaveData::HighScore = 4321;
    SaveData::SaveHighScore();
    SaveData::SaveItemInfo(kItem, 7);
    SaveData::SaveHeartInfo(2);
    SaveData::SaveAppQuitTime(120);

    SaveData::MusicOnOff = "ON";
    SaveData::HighScore = 0;
    HeartRechargeManager::m_RechargeRemainTime = 0;
    EXPECT_TRUE(SaveData::LoadOption());
    EXPECT_EQ(SaveData::MusicOnOff, "OFF");
    EXPECT_TRUE(SaveData::LoadHighScore());
    EXPECT_EQ(SaveData::HighScore, 4321);
    EXPECT_EQ(SaveData::LoadItemInfo(kItem, 5), 7);
    EXPECT_EQ(SaveData::LoadHeartInfo(), 2);
    SaveData::LoadAppQuitTime();
    EXPECT_EQ(HeartRechargeManager::m_RechargeRemainTime, 120);
}

// The records StartAndPlay leaves, read from the folder by a later run.
void ExpectPlayedRecordsIn(const std::filesystem::path& folder) {
    ActiveStore store(PreferenceStore::OpenFolder(folder));
    ASSERT_TRUE(store->OnDisk());
    ClassWide::ResetAll();
    EXPECT_TRUE(SaveData::LoadHighScore());
    EXPECT_EQ(SaveData::HighScore, 4321);
    EXPECT_EQ(SaveData::LoadItemInfo(kItem, 5), 7);
    EXPECT_EQ(SaveData::LoadHeartInfo(), 2);
}

std::string AllLines(const std::vector<LogLine>& lines) {
    std::string text;
    for (const auto& line : lines) text += "\n  [" + std::string(Log::LevelName(line.level)) + "] " + line.text;
    return text;
}

}  // namespace

TEST(DataFolderFault, ReadOnlyFolderIsNamedOnceAndTheGamePlaysInMemory) {
    for (const bool earlierRun : {false, true}) {
        SCOPED_TRACE(earlierRun ? "with an earlier run's records" : "fresh install");
        Tmpfs fs("1m");
        MOUNT_OR_SKIP(fs);
        if (earlierRun) SaveEarlierRun(fs.path());
        const std::string before = earlierRun ? ReadFile(fs.path() / "prefs.db") : "";
        ASSERT_TRUE(fs.MakeReadOnly()) << std::strerror(errno);

        LogCapture log;
        {
            ActiveStore store(PreferenceStore::OpenFolder(fs.path()));
            ClassWide::ResetAll();
            EXPECT_TRUE(SaveData::LoadHighScore());
            EXPECT_EQ(SaveData::HighScore, earlierRun ? 1000 : 0) << "the stored records are read all the same";
            EXPECT_EQ(SaveData::LoadHeartInfo(), earlierRun ? 4 : 5);
            StartAndPlay();
        }
        ASSERT_EQ(log.lines.size(), 1u) << AllLines(log.lines);
        EXPECT_EQ(log.lines[0].level, LogLevel::Error);
        EXPECT_NE(log.lines[0].text.find("will not be saved"), std::string::npos) << log.lines[0].text;
        EXPECT_EQ(log.lines[0].text.find("damaged"), std::string::npos) << "a read-only folder is not damage: " << log.lines[0].text;
        if (earlierRun) {
            EXPECT_TRUE(ReadFile(fs.path() / "prefs.db") == before) << "the stored file changed";
        }
    }
}

TEST(DataFolderFault, FullFolderFailsEachSaveOnceKeepsItsValuesAndWritesThemWhenThereIsRoom) {
    Tmpfs fs("512k");
    MOUNT_OR_SKIP(fs);
    SaveEarlierRun(fs.path());
    {
        ActiveStore store(PreferenceStore::OpenFolder(fs.path()));
        ASSERT_TRUE(store->OnDisk());
        // Take every byte that is left.
        const auto filler = fs.path() / "filler";
        {
            std::ofstream out(filler, std::ios::binary);
            const std::string block(4096, 'f');
            while (out.write(block.data(), block.size()) && out.flush()) {
            }
        }
        LogCapture log;
        StartAndPlay();
        // Five saves, each failing with its own line; nothing else is said.
        ASSERT_EQ(log.lines.size(), 5u) << AllLines(log.lines);
        for (const auto& line : log.lines) EXPECT_NE(line.text.find("Failed ("), std::string::npos) << line;

        std::filesystem::remove(filler);
        SaveData::SaveHeartInfo(2);  // the next save takes everything still waiting along
        EXPECT_EQ(log.lines.size(), 5u) << AllLines(log.lines);
    }
    ExpectPlayedRecordsIn(fs.path());
}

TEST(DataFolderFault, FolderDeletedWhileTheGameRunsIsNamedOnceAndMadeAgain) {
    TempFolder parent;
    const auto folder = parent.path() / "match3";
    SaveEarlierRun(folder);
    LogCapture log;
    {
        ActiveStore store(PreferenceStore::OpenFolder(folder));
        ASSERT_TRUE(store->OnDisk());
        std::filesystem::remove_all(folder);
        StartAndPlay();
        EXPECT_TRUE(FolderLock::HeldElsewhere(folder)) << "the folder made again is locked again";
    }
    ASSERT_EQ(log.lines.size(), 1u) << AllLines(log.lines);
    EXPECT_NE(log.lines[0].text.find(folder.string()), std::string::npos) << log.lines[0].text;
    ExpectPlayedRecordsIn(folder);
}

namespace {
// One byte of the key's text changed: the table and its key index no longer agree, which only
// the full check sees; every look-up goes through the index.
void FlipByteOfKey(const std::filesystem::path& file) {
    std::string bytes = ReadFile(file);
    const std::size_t at = bytes.rfind(SaveData::kHighScoreGroup);
    ASSERT_NE(at, std::string::npos);
    std::fstream io(file, std::ios::binary | std::ios::in | std::ios::out);
    io.seekp(static_cast<std::streamoff>(at + 3));
    io.put('X');
}
}  // namespace

TEST(DataFolderFault, DamagedOrForeignStoreFileIsKeptAsideNamedOnceAndANewOneKeepsThisRun) {
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> damage;
        const char* said;
    };
    const std::vector<Case> cases = {
        {"garbage", storedamage::WriteGarbage, "is damaged"},
        {"cut short", [](const auto& file) { std::filesystem::resize_file(file, std::filesystem::file_size(file) / 2 + 100); }, "is damaged"},
        {"cut short by one byte", storedamage::CutOneByte, "is damaged"},
        {"pages overwritten",
         [](const auto& file) {
             std::fstream io(file, std::ios::binary | std::ios::in | std::ios::out);
             io.seekp(4096 + 8);
             io << std::string(3000, '\x5a');
         },
         "is damaged"},
        {"one byte of a key changed", FlipByteOfKey, "is damaged"},
        {"empty", storedamage::MakeEmpty, "is not a preference store"},
        {"one byte", [](const auto& file) { std::ofstream(file, std::ios::binary | std::ios::trunc) << 'x'; }, "is not a preference store"},
        {"another program's database", storedamage::MakeForeignDatabase, "is not a preference store"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        SaveEarlierRun(folder.path());
        const auto file = folder.path() / "prefs.db";
        ASSERT_GT(std::filesystem::file_size(file), 8192u) << "the earlier run's file is too small to damage in its middle";
        c.damage(file);
        const std::string damaged = ReadFile(file);

        LogCapture log;
        {
            ActiveStore store(PreferenceStore::OpenFolder(folder.path()));
            EXPECT_TRUE(store->OnDisk()) << "a new file takes the damaged one's place";
            StartAndPlay();
        }
        ASSERT_EQ(log.lines.size(), 1u) << AllLines(log.lines);
        EXPECT_NE(log.lines[0].text.find(c.said), std::string::npos) << log.lines[0].text;
        std::vector<std::filesystem::path> kept;
        for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
            if (entry.path().filename().string().rfind("prefs.db.", 0) == 0 && entry.path().extension() != ".db-wal" &&
                entry.path().extension() != ".db-shm" && entry.path().filename() != "prefs.db-wal" && entry.path().filename() != "prefs.db-shm")
                kept.push_back(entry.path());
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_TRUE(ReadFile(kept[0]) == damaged) << "the damaged file was changed";
        ExpectPlayedRecordsIn(folder.path());  // this run's records are in the new file
    }
}

// A stored best that cannot be read counts as 0 and the next game over writes over it: the text
// is kept first in the store's side table, once however often it is read.
TEST(DataFolderFault, AnUnreadableBestIsKeptInTheSideTableBeforeItIsWrittenOver) {
    TempFolder folder;
    const std::string unreadable = "WDPS this is not a pack";
    {
        ActiveStore store(PreferenceStore::OpenFolder(folder.path()));
        store->SetString(SaveData::kHighScoreGroup, "on");
        store->SetString(SaveData::kHighScoreDataKey, unreadable);
        store->Flush();
    }
    for (int run = 0; run < 2; ++run) {
        ActiveStore store(PreferenceStore::OpenFolder(folder.path()));
        LogCapture log;
        ClassWide::ResetAll();
        EXPECT_FALSE(SaveData::LoadHighScore());
        EXPECT_EQ(SaveData::HighScore, 0);
        EXPECT_NE(AllLines(log.lines).find("kept in the store's table \"unreadable\""), std::string::npos) << AllLines(log.lines);
    }
    {
        ActiveStore store(PreferenceStore::OpenFolder(folder.path()));
        SaveData::HighScore = 300;
        EXPECT_TRUE(SaveData::SaveHighScore());
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((folder.path() / "prefs.db").c_str(), &db), SQLITE_OK);
    sqlite3_stmt* q = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT key, value FROM unreadable", -1, &q, nullptr), SQLITE_OK);
    std::vector<std::string> kept;
    while (sqlite3_step(q) == SQLITE_ROW)
        kept.push_back(std::string(reinterpret_cast<const char*>(sqlite3_column_text(q, 0))) + "=" +
                       reinterpret_cast<const char*>(sqlite3_column_text(q, 1)));
    sqlite3_finalize(q);
    sqlite3_close(db);
    EXPECT_EQ(kept, std::vector<std::string>{std::string(SaveData::kHighScoreDataKey) + "=" + unreadable});
    ClassWide::ResetAll();
}

// A lock that cannot be held (its file is a folder, flock refused) leaves the game without a
// guard against a second game: it reads the folder, says why, and writes nothing into it.
TEST(DataFolderFault, AGameThatCannotHoldTheLockReadsTheFolderAndWritesNothing) {
    TempFolder folder;
    SaveEarlierRun(folder.path());
    std::filesystem::remove(folder.path() / FolderLock::kFileName);
    std::filesystem::create_directory(folder.path() / FolderLock::kFileName);
    const std::string before = ReadFile(folder.path() / "prefs.db");
    LogCapture log;
    {
        GameOptions options;
        options.headless = true;
        options.dataDir = folder.path().string();
        GameSession session(options);
        ASSERT_TRUE(session.Ready()) << session.Problem();
        EXPECT_FALSE(Preferences::Active().OnDisk());
        EXPECT_TRUE(SaveData::LoadHighScore());
        EXPECT_EQ(SaveData::HighScore, 1000);
        SaveData::HighScore = 2000;
        SaveData::SaveHighScore();
    }
    ASSERT_FALSE(log.lines.empty());
    EXPECT_NE(log.lines[0].text.find(FolderLock::kFileName), std::string::npos) << AllLines(log.lines);
    EXPECT_NE(log.lines[0].text.find("will not be saved"), std::string::npos) << AllLines(log.lines);
    EXPECT_TRUE(ReadFile(folder.path() / "prefs.db") == before) << "the game wrote without the lock";
    EXPECT_FALSE(std::filesystem::exists(folder.path() / LeaderboardStore::kFileName));
}

// Where the best itself cannot be read from a damaged store, the highest score this device
// kept in the leaderboard file stands in for it.
TEST(DataFolderFault, ABestLostWithADamagedStoreComesBackFromTheLeaderboard) {
    TempFolder folder;
    SaveEarlierRun(folder.path());
    LeaderboardStore::OpenFolder(folder.path())->Submit(GPGSIds::leaderboard_best_score, LocalGamesScript().playerId, "Me", 4166);
    LeaderboardStore::OpenFolder(folder.path())->Submit(GPGSIds::leaderboard_best_score, "rival", "Rival", 9000);
    storedamage::WriteGarbage(folder.path() / "prefs.db");
    LogCapture log;
    GameOptions options;
    options.headless = true;
    options.dataDir = folder.path().string();
    {
        GameSession session(options);
        ASSERT_TRUE(session.Ready()) << session.Problem();
        ClassWide::ResetAll();
        EXPECT_TRUE(SaveData::LoadHighScore());
        EXPECT_EQ(SaveData::HighScore, 4166);
    }
    bool said = false;
    for (const auto& line : log.lines) said = said || line.text.find("4166") != std::string::npos;
    EXPECT_TRUE(said) << AllLines(log.lines);
}
