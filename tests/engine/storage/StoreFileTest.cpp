// The store-file layer under the preference store: what it makes of a file as a kill, a failing
// disk or a hand-written row leaves it, and what it leaves behind.
#include "engine/storage/StoreFile.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <iterator>
#include <set>

#include "engine/prefs/PreferenceStore.h"
#include "engine/sqlite/Database.h"
#include "engine/storage/FolderLock.h"
#include "persistence/TestSupport.h"
#include "support/Sql.h"
#include "support/OtherGame.h"
#include "support/StoreDamage.h"

using testsupport::LogCapture;
using testsupport::Sql;
using testsupport::TempFolder;
using Values = std::map<std::string, PreferenceStore::Value>;

// The web build's SQLite keeps no write-ahead log (a browser's file system has no shared memory
// for it): its commits go through the rollback journal.
#if defined(__EMSCRIPTEN__)
#define SKIP_WITHOUT_WAL() GTEST_SKIP() << "no write-ahead log in the web build"
#else
// An empty statement, so that the macro takes a semicolon in either build. The other form returns
// from the function it stands in, so it belongs in the body of a test and not in a helper.
#define SKIP_WITHOUT_WAL() (void)0
#endif

namespace {

// A file that does not open yields no characters, so a missing file reads as an empty string.
std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
void WriteFile(const std::filesystem::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// The set sorts the names, so two listings can be compared directly, and KeptCopies gets its
// result in name order.
std::set<std::string> Names(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

// Lists the copies kept aside, without the -wal and -shm files that go with them and without the
// temporary prefs.db.new. The live log, prefs.db-wal, is not matched either, as a dash follows its
// "prefs.db" and not a dot. Copies with the same tag come oldest first, because their names go on
// with a timestamp.
std::vector<std::filesystem::path> KeptCopies(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> kept;
    for (const auto& name : Names(folder))
        if (name.rfind("prefs.db.", 0) == 0 && !name.ends_with("-wal") && !name.ends_with("-shm") && name != "prefs.db.new") kept.push_back(folder / name);
    return kept;
}

const Values kRecords{{"best", 41992}, {"hearts", 3}, {"name", std::string("kept")}, {"music", std::string("OFF")}};

// The store is closed on return, which folds its log into prefs.db, so afterwards that file alone
// holds the records. A failed ASSERT ends this helper but not the calling test.
void WriteRecords(const std::filesystem::path& folder, const Values& values = kRecords) {
    auto store = PreferenceStore::OpenFolder(folder);
    ASSERT_TRUE(store->OnDisk());
    for (const auto& [key, value] : values) {
        if (const auto* n = std::get_if<std::int32_t>(&value)) store->SetInt(key, *n);
        else store->SetString(key, std::get<std::string>(value));
        store->Flush();  // a commit each, as the game makes them
    }
}

// The folder as a kill leaves it while the game runs: its newest commits only in the log.
void CopyAsAKillLeavesIt(const std::filesystem::path& from, const std::filesystem::path& to, const Values& values = kRecords) {
    // The store has to stay open until the copies are made: closing it would move the commits into
    // prefs.db and remove the log. The -shm file is not copied, since SQLite builds it anew from
    // the log.
    auto store = PreferenceStore::OpenFolder(from);
    for (const auto& [key, value] : values) {
        if (const auto* n = std::get_if<std::int32_t>(&value)) store->SetInt(key, *n);
        else store->SetString(key, std::get<std::string>(value));
        store->Flush();
    }
    std::filesystem::create_directories(to);
    std::filesystem::copy_file(from / "prefs.db", to / "prefs.db");
    std::filesystem::copy_file(from / "prefs.db-wal", to / "prefs.db-wal");
    // A log starts with 32 bytes of header, and each frame takes 24 bytes and a page of 4096. The
    // smallest log with a commit in it is therefore 4152 bytes, while one without frames stays far
    // below the limit.
    ASSERT_GT(std::filesystem::file_size(to / "prefs.db-wal"), 4096u) << "the commits are in the log";
}

std::string Lines(const LogCapture& log) {
    std::string text;
    for (const auto& line : log.lines) text += "\n  " + line.text;
    return text;
}

}  // namespace

// A broken key index hides rows that are whole: every one of them goes into the new file.
TEST(StoreFile, ADamagedStoreCarriesEveryReadableRowIntoTheNewFile) {
    TempFolder folder;
    const auto file = folder.path() / "prefs.db";
    WriteRecords(folder.path());
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    // Moves whatever the log holds into the main file and empties the log. Otherwise SQLite could
    // read the index page from the log and never meet the damage written to the file.
    sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
    sqlite3_stmt* q = nullptr;
    // SQLite gives this name to the index it makes by itself for the table's first PRIMARY KEY or
    // UNIQUE constraint. The page is looked up, not assumed, as it depends on the order in which
    // the file was built.
    sqlite3_prepare_v2(db, "SELECT rootpage FROM sqlite_master WHERE name = 'sqlite_autoindex_prefs_1'", -1, &q, nullptr);
    ASSERT_EQ(sqlite3_step(q), SQLITE_ROW);
    const int indexPage = sqlite3_column_int(q, 0);
    // The statement has to be finalized first, since sqlite3_close refuses to close a connection
    // that still has one.
    sqlite3_finalize(q);
    sqlite3_close(db);
    {
        // Opened for both reading and writing, because writing alone would empty the file. The
        // block closes the stream, so the damage is on disk before the file is read back.
        std::fstream io(file, std::ios::binary | std::ios::in | std::ios::out);
        // Pages count from 1, so page 3, say, starts at byte 8192. The 8 bytes passed over are the
        // header of a leaf page: it still looks like an index, but the pointers to its entries are
        // overwritten.
        io.seekp((indexPage - 1) * 4096 + 8);
        io << std::string(64, '\x5a');
    }
    const std::string damaged = ReadFile(file);

    LogCapture log;
    auto store = PreferenceStore::OpenFolder(folder.path());
    EXPECT_TRUE(store->OnDisk());
    // All four rows are still there because the table's own pages were not touched; reading by way
    // of the index would miss them.
    EXPECT_EQ(store->All(), kRecords);
    ASSERT_EQ(log.lines.size(), 1u) << Lines(log);
    EXPECT_NE(log.lines[0].text.find("is damaged"), std::string::npos) << log.lines[0].text;
    EXPECT_NE(log.lines[0].text.find("carrying over the 4 rows that could be read"), std::string::npos) << log.lines[0].text;
    const auto kept = KeptCopies(folder.path());
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_TRUE(ReadFile(kept[0]) == damaged) << "the copy kept aside is the file as found";
    // Closes the store, so that the next open reads the new file from disk.
    store.reset();
    EXPECT_EQ(PreferenceStore::OpenFolder(folder.path())->All(), kRecords) << "the new file holds them";
}

// A lock or an I/O error says nothing about the file: it is tried again briefly, then left alone.
TEST(StoreFile, ATransientErrorAtOpenIsTriedAgainAndNeverTakenForDamage) {
    TempFolder folder;
    WriteRecords(folder.path());
    const std::string before = ReadFile(folder.path() / "prefs.db");
    // The fault is thrown as long as the attempt's number is at most failingAttempts; opens tells
    // whether the store ends up on disk.
    struct Case {
        const char* what;
        int code;
        int failingAttempts;
        bool opens;
    };
    // The value 99 is more than the attempts the store makes, so those cases fail until it gives
    // up.
    const Case cases[] = {
        {"locked once", SQLITE_BUSY, 1, true},
        {"an I/O error twice", SQLITE_IOERR_READ, 2, true},
        {"locked throughout", SQLITE_BUSY, 99, false},
        {"I/O errors throughout", SQLITE_IOERR_READ, 99, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both kinds of error carry the same text here and differ only in their code. The hook
        // refers to the current case, so it is taken out before the next one begins.
        storage::StoreFile::SetReadFaultForTests([&](int attempt) {
            if (attempt <= c.failingAttempts) throw sqlite::Error("database is locked", c.code);
        });
        LogCapture log;
        auto store = PreferenceStore::OpenFolder(folder.path());
        storage::StoreFile::SetReadFaultForTests(nullptr);
        EXPECT_EQ(store->OnDisk(), c.opens);
        // An open that succeeds after a retry says nothing. One that gives up says so once,
        // without calling the file damaged.
        if (c.opens) {
            EXPECT_EQ(store->All(), kRecords);
            EXPECT_TRUE(log.lines.empty()) << Lines(log);
        } else {
            ASSERT_EQ(log.lines.size(), 1u) << Lines(log);
            EXPECT_NE(log.lines[0].text.find("left as it is"), std::string::npos) << log.lines[0].text;
            EXPECT_EQ(log.lines[0].text.find("damaged"), std::string::npos) << log.lines[0].text;
        }
        EXPECT_TRUE(KeptCopies(folder.path()).empty());
        store.reset();
        // Even after the failed opens the file holds every record, which also lets the next case
        // start from the same folder.
        EXPECT_EQ(PreferenceStore::OpenAsItIs(folder.path(), true)->All(), kRecords);
    }
}

// SQLite stops reading a log at its first bad frame and drops every commit after it.
TEST(StoreFile, ADamagedLogIsKeptAsideAsFoundAndSaid) {
    SKIP_WITHOUT_WAL();
    TempFolder source, scratch;
    const auto folder = scratch.path() / "data";
    CopyAsAKillLeavesIt(source.path(), folder);
    {
        // One bit of the first frame's page.
        std::fstream io(folder / "prefs.db-wal", std::ios::binary | std::ios::in | std::ios::out);
        // Passes the 32-byte header of the log and the 24-byte header of its first frame, then
        // goes 2000 bytes into the page: byte 2056. The frame's checksum covers the page, so one
        // changed bit is enough to spoil it.
        io.seekg(32 + 24 + 2000);
        const char byte = static_cast<char>(io.get());
        // Reading moved the position on by one, and a file stream needs a seek between reading and
        // writing, so the place is set again.
        io.seekp(32 + 24 + 2000);
        io.put(static_cast<char>(byte ^ 0x10));
    }
    // Read before the store is opened, because recovery may change both the file and its log.
    const std::string file = ReadFile(folder / "prefs.db"), wal = ReadFile(folder / "prefs.db-wal");

    LogCapture log;
    auto store = PreferenceStore::OpenFolder(folder);
    ASSERT_EQ(log.lines.size(), 1u) << Lines(log);
    EXPECT_NE(log.lines[0].text.find("prefs.db-wal is damaged"), std::string::npos) << log.lines[0].text;
    const auto kept = KeptCopies(folder);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_TRUE(ReadFile(kept[0]) == file);
    // The copy of the log is named after the copy of the file with -wal added, the name under
    // which SQLite looks for it.
    EXPECT_TRUE(ReadFile(kept[0].string() + "-wal") == wal) << "the log is kept with the file, as found";

    // What a kill leaves is no damage: a log cut inside its last frame, or a whole one.
    for (const std::uintmax_t cut : {std::uintmax_t{0}, std::uintmax_t{24}, std::uintmax_t{24 + 4096 + 24 + 100}}) {
        SCOPED_TRACE("log cut to " + std::to_string(cut) + " bytes past the last whole frame");
        TempFolder another;
        const auto clean = another.path() / "data";
        CopyAsAKillLeavesIt(another.path() / "from", clean);
        const auto size = std::filesystem::file_size(clean / "prefs.db-wal");
        const std::uintmax_t frames = (size - 32) / (24 + 4096);
        // Keeps all but the last two frames, then adds the cut. With 10 frames, 8 stay, which is
        // 32992 bytes: a cut of 0 ends there, 24 adds a frame header without its page, and 4244
        // adds one whole frame and 100 bytes of the next page.
        std::filesystem::resize_file(clean / "prefs.db-wal", 32 + (frames - 2) * (24 + 4096) + cut);
        LogCapture quiet;
        // Only the opening and the silence are checked, not the records, since a shortened log has
        // lost its newest commits.
        EXPECT_TRUE(PreferenceStore::OpenFolder(clean)->OnDisk());
        EXPECT_TRUE(quiet.lines.empty()) << Lines(quiet);
    }
}

// A kill during a checkpoint leaves the file short of pages its log still holds; SQLite's own
// recovery reads the store whole.
TEST(StoreFile, AFileNotWholePagesWhileItsLogIsThereIsNotDamage) {
    SKIP_WITHOUT_WAL();
    TempFolder source, scratch;
    const auto folder = scratch.path() / "data";
    CopyAsAKillLeavesIt(source.path(), folder);
    {
        // Adds half a page at the end, so the file's size is no longer a multiple of 4096. Append
        // mode leaves the pages already there untouched.
        std::ofstream torn(folder / "prefs.db", std::ios::binary | std::ios::app);
        torn << std::string(2048, '\x11');
    }
    LogCapture log;
    auto store = PreferenceStore::OpenFolder(folder);
    EXPECT_TRUE(store->OnDisk());
    EXPECT_EQ(store->All(), kRecords);
    EXPECT_TRUE(log.lines.empty()) << Lines(log);
    EXPECT_TRUE(KeptCopies(folder).empty());
}

// A kill at any moment of the very first start leaves no file or a whole one.
TEST(StoreFile, ANewStoreIsMadeUnderATemporaryNameAndRenamedIntoPlace) {
    TempFolder folder;
    std::vector<std::set<std::string>> seen;
    storage::StoreFile::SetCommitHook([&] { seen.push_back(Names(folder.path())); });
    {
        auto store = PreferenceStore::OpenFolder(folder.path());
        storage::StoreFile::SetCommitHook(nullptr);
        ASSERT_TRUE(store->OnDisk());
        EXPECT_EQ(store->All(), Values{});
    }
    // What a kill inside the making of the file would leave.
    WriteFile(folder.path() / "prefs.db.new", std::string(3, '\0'));
    // The whole prefs.db still lies beside the three-byte leftover. The leftover must not stand in
    // the way of opening the store or of the commit that follows.
    auto again = PreferenceStore::OpenFolder(folder.path());
    EXPECT_TRUE(again->OnDisk());
    again->SetInt("k", 1);
    again->Flush();
    again.reset();
    EXPECT_EQ(PreferenceStore::OpenAsItIs(folder.path(), true)->All(), (Values{{"k", 1}}));

    // An older build's store killed before its table was made: ours, and empty.
    TempFolder older;
    // Setting the application id is enough to make SQLite write a file, one that has the mark but
    // no table.
    Sql(older.path() / "prefs.db", "PRAGMA application_id = 1832022884");
    // This open comes before the normal one, as it is meant to meet the file while the table is
    // still missing.
    EXPECT_EQ(PreferenceStore::OpenAsItIs(older.path(), true)->All(), Values{}) << "a tableless store reads as empty";
    LogCapture log;
    EXPECT_TRUE(PreferenceStore::OpenFolder(older.path())->OnDisk());
    EXPECT_TRUE(log.lines.empty()) << Lines(log);
}

// A hand-written row outside the table's CHECK is one malformed row, alike for every open.
TEST(StoreFile, ARowBreakingTheTablesCheckIsOneMalformedRow) {
    TempFolder folder;
    WriteRecords(folder.path());
    Sql(folder.path() / "prefs.db", "PRAGMA ignore_check_constraints = 1; INSERT INTO prefs VALUES ('odd', 'strinx', 'x')");

    const auto listed = PreferenceStore::OpenAsItIs(folder.path(), true);
    EXPECT_EQ(listed->All(), kRecords);
    // The odd row is missing from All() but is listed under its key in Malformed(), so it is
    // neither lost nor taken for a value.
    EXPECT_EQ(listed->Malformed().count("odd"), 1u);
    {
        LogCapture log;
        auto game = PreferenceStore::OpenFolder(folder.path());
        EXPECT_TRUE(game->OnDisk());
        EXPECT_EQ(game->All(), kRecords);
        EXPECT_EQ(game->Malformed().count("odd"), 1u);
        // One malformed row is no damage to the file: nothing is logged and no copy is kept aside,
        // or every later start would set the store aside again.
        EXPECT_TRUE(log.lines.empty()) << Lines(log);
        EXPECT_TRUE(KeptCopies(folder.path()).empty());
    }
    auto repair = PreferenceStore::OpenAsItIs(folder.path(), false);
    // Setting the key writes over the malformed row, so the same key is then a normal value and
    // Malformed() is empty.
    repair->SetString("odd", "fixed");
    repair->Flush();
    repair.reset();
    const auto after = PreferenceStore::OpenAsItIs(folder.path(), true);
    EXPECT_TRUE(after->Malformed().empty());
    EXPECT_EQ(after->GetString("odd"), "fixed");
}

TEST(StoreFile, ReadingCreatesNoSideFiles) {
    TempFolder folder;
    WriteRecords(folder.path());
    const auto before = Names(folder.path());
    ASSERT_EQ(before.count("prefs.db-wal"), 0u) << "a store closed cleanly leaves no log";
    EXPECT_EQ(PreferenceStore::OpenAsItIs(folder.path(), true)->All(), kRecords);
    // Even a -wal or -shm file left by the reading would show up here as a new name.
    EXPECT_EQ(Names(folder.path()), before);
}

TEST(StoreFile, OnlyTheNewestCopiesAreKeptAndTheRemovalIsSaid) {
    TempFolder folder;
    // Older copies of earlier runs, with their logs.
    for (int second = 10; second < 17; ++second) {
        // Seven copies, with the seconds 10 to 16. Two digits throughout make the order of the
        // names the order of their age.
        const auto old = folder.path() / ("prefs.db.damaged-20260101T0000" + std::to_string(second) + "Z");
        WriteFile(old, "old");
        WriteFile(old.string() + "-wal", "old log");
    }
    storedamage::WriteGarbage(folder.path() / "prefs.db");
    LogCapture log;
    // Keeps the garbage aside as the eighth copy, then removes the oldest: 10, 11 and 12 go, while
    // 13 to 16 and the new one stay.
    auto store = PreferenceStore::OpenFolder(folder.path());
    EXPECT_TRUE(store->OnDisk());
    const auto kept = KeptCopies(folder.path());
    ASSERT_EQ(kept.size(), static_cast<std::size_t>(storage::StoreFile::kCopiesKept));
    // The back of the sorted list is the newest copy, whose name carries the time of this run and
    // not the date used above.
    EXPECT_EQ(kept.back().filename().string().find("20260101"), std::string::npos) << "the newest copy is this one";
    EXPECT_EQ(kept.front().filename().string(), "prefs.db.damaged-20260101T000013Z");
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "prefs.db.damaged-20260101T000012Z-wal")) << "a copy goes with its log";
    // The first line reports the damaged file and the second the removal, which follows once the
    // new copy is in place.
    ASSERT_EQ(log.lines.size(), 2u) << Lines(log);
    EXPECT_NE(log.lines[1].text.find("removed the oldest copies kept aside"), std::string::npos) << log.lines[1].text;
    EXPECT_NE(log.lines[1].text.find("prefs.db.damaged-20260101T000010Z"), std::string::npos) << log.lines[1].text;
}

TEST(StoreFile, TheUnreadableTableKeepsTheNewestValuesOfAKey) {
    TempFolder folder;
    const auto file = folder.path() / "prefs.db";
    for (int run = 0; run < 8; ++run) {
        auto store = PreferenceStore::OpenFolder(folder.path());
        store->SetString("HiScoreData", "not a pack " + std::to_string(run));
        store->Flush();
        LogCapture log;
        EXPECT_TRUE(store->KeepUnreadable("HiScoreData", "unreadable"));
        // Runs 0 to 4 fill the five places. From run 5 on each new value pushes out the oldest,
        // and each time that is said in one line.
        if (run >= 5) {
            ASSERT_EQ(log.lines.size(), 1u) << Lines(log);
            EXPECT_NE(log.lines[0].text.find("keeps the newest 5"), std::string::npos) << log.lines[0].text;
        }
    }
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    sqlite3_stmt* q = nullptr;
    // The values differ only in their last digit, so the smallest text is also the oldest value
    // kept: of 0 to 7, the five left begin at 3.
    sqlite3_prepare_v2(db, "SELECT min(value), count(*) FROM unreadable", -1, &q, nullptr);
    ASSERT_EQ(sqlite3_step(q), SQLITE_ROW);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(sqlite3_column_text(q, 0))), "not a pack 3");
    EXPECT_EQ(sqlite3_column_int(q, 1), 5);
    sqlite3_finalize(q);
    sqlite3_close(db);
}

// Whatever writes holds the folder's lock, and every commit runs the hook.
TEST(StoreFile, EveryCommitRunsTheHookUnderTheFoldersLock) {
    SKIP_WITHOUT_FLOCK();
    TempFolder folder;
    std::vector<bool> lockedAtCommit;
    // Asked from within the same process, HeldElsewhere still sees the lock of the open store, so
    // the hook can note at each commit whether it was held.
    storage::StoreFile::SetCommitHook([&] { lockedAtCommit.push_back(FolderLock::HeldElsewhere(folder.path())); });
    {
        auto store = PreferenceStore::OpenFolder(folder.path());
        store->SetInt("a", 1);
        store->Flush();
        store->Flush();  // nothing to write: no commit
        store->SetInt("a", 2);
        store->Flush();
        EXPECT_TRUE(FolderLock::HeldElsewhere(folder.path())) << "held while the store lives";
    }
    storage::StoreFile::SetCommitHook(nullptr);
    // Two entries for three flushes: neither making the store nor the flush without a change
    // counts as a commit.
    EXPECT_EQ(lockedAtCommit, (std::vector<bool>{true, true}));
    EXPECT_FALSE(FolderLock::HeldElsewhere(folder.path()));
}
