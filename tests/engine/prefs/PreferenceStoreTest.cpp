/*
 * Exercises PreferenceStore through its public calls, in memory and on disk, and checks the disk
 * side from outside with a separate SQLite connection or by reading raw bytes. The parameterised
 * cases run the same key and value checks against both kinds of store. The others mostly open a
 * store in a fresh temporary folder, write, flush and reopen it to see what was kept. Cases about
 * bad files set up the trouble first, then compare the captured log lines, the OnDisk answer and
 * the set-aside copies in the folder. Cases that need SQLite's own files are compiled out under
 * Emscripten.
 */
#include <gtest/gtest.h>
#if !defined(__EMSCRIPTEN__)
#include <sqlite3.h>
#endif

#include <climits>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>

#include "engine/prefs/PreferenceStore.h"
#include "persistence/TestSupport.h"
#if !defined(__EMSCRIPTEN__)
#include "support/StoreDamage.h"
#endif

using testsupport::LogCapture;
using testsupport::TempFolder;

namespace {

// Binary mode keeps the bytes exact, so a damaged file can be compared with its copy. A file that
// cannot be opened reads as an empty string.
std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    // Opening truncates what was there, and the temporary stream closes at the end of this
    // statement, so the bytes are in the file before a store opens it.
    std::ofstream(path, std::ios::binary) << bytes;
}

// Finds the files set aside as damaged by their name prefix. The copies' -wal and -shm side files
// are skipped, so the count is one per damaged database.
std::vector<std::filesystem::path> DamagedCopies(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (const std::string name = entry.path().filename().string();
            name.rfind(std::string(PreferenceStore::kFileName) + ".damaged-", 0) == 0 && !name.ends_with("-wal") && !name.ends_with("-shm"))
            found.push_back(entry.path());
    // directory_iterator gives no fixed order; sorting makes the result repeatable.
    std::sort(found.begin(), found.end());
    return found;
}

#if !defined(__EMSCRIPTEN__)
// Runs SQL on the file with a connection of its own, as another program would.
std::string Sql(const std::filesystem::path& file, const std::string& sql) {
    sqlite3* db = nullptr;
    // Opening creates a missing file, which is how the cases below plant a database with a foreign
    // layout before any store exists.
    sqlite3_open(file.c_str(), &db);
    std::string result;
    char* error = nullptr;
    // sqlite3_exec runs every statement in the text until one fails and calls the lambda once per
    // result row; the result string travels through the void pointer.
    sqlite3_exec(
        db, sql.c_str(),
        [](void* out, int columns, char** values, char**) {
            auto& text = *static_cast<std::string*>(out);
            // Columns are joined with | and a row ends in a newline, so the row (survivor, string,
            // s) becomes "survivor|string|s\n". SQL NULL arrives as a null pointer and is spelled
            // NULL.
            for (int i = 0; i < columns; ++i) text += std::string(values[i] ? values[i] : "NULL") + (i + 1 < columns ? "|" : "\n");
            // Any value but zero would make sqlite3_exec stop with an abort error.
            return 0;
        },
        &result, &error);
    // A failure is added to the text instead of thrown, so tests can search the result for the
    // constraint that refused a row. The message was allocated by SQLite and has to go back
    // through sqlite3_free.
    if (error != nullptr) {
        result += std::string("error: ") + error;
        sqlite3_free(error);
    }
    sqlite3_close(db);
    return result;
}
#endif

// Keys and values that would break a store pasting them into SQL or cutting text at a NUL.
const std::vector<std::pair<std::string, PreferenceStore::Value>> kAwkwardEntries = {
    {"plain", std::int32_t{7}},
    {"min", std::int32_t{INT_MIN}},
    {"max", std::int32_t{INT_MAX}},
    {"'; DROP TABLE prefs; --", std::string("x'); DELETE FROM prefs; --")},
    {std::string("nul\0key", 7), std::string("a\0b", 3)},
    {"emoji \xF0\x9F\x98\x80", std::string("\xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x8E\xAE")},
    {"empty", std::string()},
};

}  // namespace

// The parameter picks the store: false for memory, true for disk. Both must behave alike in
// everything tested here.
class BothStores : public ::testing::TestWithParam<bool> {
protected:
    std::unique_ptr<PreferenceStore> Make() {
        if (!GetParam()) return PreferenceStore::InMemory();
        auto store = PreferenceStore::OpenFolder(folder_.path());
        // OpenFolder hands back a memory store when it cannot use the folder. Without this check
        // the disk variant could pass while testing memory twice.
        EXPECT_TRUE(store->OnDisk());
        return store;
    }
    // A fixture member outlives the store, which is a local of the test body, so the folder is
    // still there when the store closes.
    TempFolder folder_;
};

// Nothing is flushed here, so on disk these reads must already reflect changes that are still
// pending, deletions included.
TEST_P(BothStores, ReadsSeeWritesAndKeepKindsApart) {
    auto store = Make();
    for (const auto& [key, value] : kAwkwardEntries) {
        if (const auto* n = std::get_if<std::int32_t>(&value)) store->SetInt(key, *n);
        else store->SetString(key, std::get<std::string>(value));
    }
    for (const auto& [key, value] : kAwkwardEntries) {
        EXPECT_TRUE(store->HasKey(key));
        EXPECT_EQ(store->Get(key), value);
    }
    // A key of the other kind reads as the caller's default, and a missing one too.
    EXPECT_EQ(store->GetString("plain", "dflt"), "dflt");
    EXPECT_EQ(store->GetInt("empty", -4), -4);
    EXPECT_EQ(store->GetInt("missing", 9), 9);
    EXPECT_FALSE(store->Get("missing"));

    store->DeleteKey("plain");
    // Writing text under a key that held a number replaces the entry, kind included. It must not
    // leave two entries for one key.
    store->SetString("min", "now text");
    const auto all = store->All();
    // Seven entries went in, one was deleted and one was replaced in place, which leaves six.
    EXPECT_EQ(all.size(), kAwkwardEntries.size() - 1);
    EXPECT_EQ(all.count("plain"), 0u);
    EXPECT_EQ(all.at("min"), PreferenceStore::Value(std::string("now text")));

    store->DeleteAll();
    // A write after DeleteAll must survive it: the order of pending changes counts, and clearing
    // may not swallow what came later.
    store->SetInt("after", 1);
    EXPECT_FALSE(store->HasKey("max"));
    EXPECT_EQ(store->All(), (std::map<std::string, PreferenceStore::Value>{{"after", std::int32_t{1}}}));
}

// Each operation is tried under the fault, reads as well as writes, and has to throw StoreError
// with exactly the text given to SetFault.
TEST_P(BothStores, FaultSwitchMakesEveryOperationThrowUntilCleared) {
    auto store = Make();
    store->SetInt("k", 1);
    store->SetFault("disk on fire");
    const std::vector<std::function<void()>> operations = {
        [&] { store->HasKey("k"); },        [&] { store->GetInt("k"); },     [&] { store->GetString("k"); },
        [&] { store->Get("k"); },           [&] { store->SetInt("k", 2); },  [&] { store->SetString("k", "v"); },
        [&] { store->DeleteKey("k"); },     [&] { store->DeleteAll(); },     [&] { store->All(); },
        [&] { store->Flush(); },
    };
    // The index goes into the failure message, since the lambdas have no names of their own.
    for (std::size_t i = 0; i < operations.size(); ++i) {
        try {
            operations[i]();
            ADD_FAILURE() << "operation " << i << " did not throw";
        } catch (const StoreError& e) {
            EXPECT_STREQ(e.what(), "disk on fire") << "operation " << i;
        }
    }
    store->SetFault(std::nullopt);
    EXPECT_EQ(store->GetInt("k"), 1);  // the failed writes changed nothing
    store->Flush();
}

INSTANTIATE_TEST_SUITE_P(Store, BothStores, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "OnDisk" : "InMemory"; });

TEST(SqliteStore, OnlyFlushedWritesSurviveReopening) {
    TempFolder folder;
    {
        auto store = PreferenceStore::OpenFolder(folder.path());
        for (const auto& [key, value] : kAwkwardEntries) {
            if (const auto* n = std::get_if<std::int32_t>(&value)) store->SetInt(key, *n);
            else store->SetString(key, std::get<std::string>(value));
        }
        store->Flush();
        // The store goes out of scope with this write and the next deletion pending. Closing must
        // not save them, so Flush is the one point at which changes become lasting.
        store->SetInt("unflushed", 1);
        store->DeleteKey("plain");  // not flushed either
    }
    {
        auto store = PreferenceStore::OpenFolder(folder.path());
        EXPECT_FALSE(store->HasKey("unflushed"));
        // The loop includes "plain", so it also proves that the unflushed deletion was dropped.
        for (const auto& [key, value] : kAwkwardEntries) EXPECT_EQ(store->Get(key), value);
        // DeleteAll and the write after it go out in one flush. The old rows must vanish and the
        // new one stay, which holds only if they are applied in this order.
        store->DeleteAll();
        store->SetString("survivor", "s");
        store->Flush();
    }
    auto store = PreferenceStore::OpenFolder(folder.path());
    EXPECT_EQ(store->All(), (std::map<std::string, PreferenceStore::Value>{{"survivor", std::string("s")}}));
#if !defined(__EMSCRIPTEN__)
    EXPECT_EQ(Sql(folder.path() / "prefs.db", "SELECT key, type, value FROM prefs"), "survivor|string|s\n");
#endif
}

#if !defined(__EMSCRIPTEN__)  // SQLite's own files
// Asking whether a key exists is answered from what was read before, and a row whose value
// is of the wrong kind still exists: reading it is what reports it, every time.
TEST(SqliteStore, PresenceIsKeptAndAMalformedRowStillExists) {
    TempFolder folder;
    {
        auto store = PreferenceStore::OpenFolder(folder.path());
        store->SetInt("k", 1);
        store->Flush();
    }
    // The type column still says int while the value is now text, so the row contradicts itself.
    // The first store is closed by now, and the next one meets the row as it stands in the file.
    Sql(folder.path() / "prefs.db", "UPDATE prefs SET value = 'x' WHERE key = 'k'");
    auto store = PreferenceStore::OpenFolder(folder.path());
    // The second pass would catch a store that reports the bad row once and then answers from what
    // it remembered.
    for (int twice = 0; twice < 2; ++twice) {
        EXPECT_TRUE(store->HasKey("k"));
        EXPECT_THROW(store->Get("k"), StoreError);
        EXPECT_FALSE(store->HasKey("absent"));
    }
    // The store has already answered no for this key, so the write has to overturn a remembered
    // absence, and the flush must not bring it back.
    store->SetInt("absent", 2);
    EXPECT_TRUE(store->HasKey("absent"));
    store->Flush();
    EXPECT_TRUE(store->HasKey("absent"));
    EXPECT_EQ(store->GetInt("absent", 0), 2);
}
#endif

#if !defined(__EMSCRIPTEN__)  // SQLite's own files
TEST(SqliteStore, FileHasTheAgreedTableAndJournal) {
    TempFolder folder;
    auto store = PreferenceStore::OpenFolder(folder.path());
    store->SetInt("n", 3);
    store->Flush();
    const auto file = folder.path() / "prefs.db";
    // WAL mode is recorded in the database file, so a separate connection reports it too.
    EXPECT_EQ(Sql(file, "PRAGMA journal_mode"), "wal\n");
    // typeof shows how SQLite really holds the value: a number must be stored as an integer, not
    // as the text "3".
    EXPECT_EQ(Sql(file, "SELECT type, typeof(value), value FROM prefs WHERE key = 'n'"), "int|integer|3\n");
    // The table itself refuses an unknown type name, and below a second row for the key n, so the
    // rules bind other programs that write here as well.
    EXPECT_NE(Sql(file, "INSERT INTO prefs VALUES ('x', 'float', 1)").find("CHECK constraint failed"), std::string::npos);
    EXPECT_NE(Sql(file, "INSERT INTO prefs VALUES ('n', 'int', 4)").find("UNIQUE constraint failed"), std::string::npos);
}
#endif

#if !defined(__EMSCRIPTEN__)  // SQLite's own files
TEST(SqliteStore, FlushFailingHalfwayCommitsNothingAndCanBeRetried) {
    TempFolder folder;
    const auto file = folder.path() / "prefs.db";
    auto store = PreferenceStore::OpenFolder(folder.path());
    store->SetInt("old", 1);
    store->Flush();
    // Another program makes the disk refuse one of the rows.
    Sql(file, "CREATE TRIGGER refuse BEFORE INSERT ON prefs WHEN NEW.key = 'poison' BEGIN SELECT RAISE(ABORT, 'refused'); END");
    store->SetInt("a", 1);
    store->SetString("poison", "p");
    store->SetInt("z", 2);
    store->DeleteKey("old");
    // Three writes and one deletion are pending, and the trigger refuses one of them.
    EXPECT_THROW(store->Flush(), StoreError);
    // RAISE(ABORT) undoes only the statement it hits. That "old" alone is left shows that the
    // whole flush is one transaction and was rolled back, including the rows that were not
    // refused.
    EXPECT_EQ(Sql(file, "SELECT key FROM prefs ORDER BY key"), "old\n");
    EXPECT_EQ(store->GetInt("z"), 2);  // still pending, still readable
    EXPECT_FALSE(store->HasKey("old"));

    Sql(file, "DROP TRIGGER refuse");
    // No value is set again before the retry: the failed flush must have kept every pending
    // change, the deletion of "old" among them.
    store->Flush();
    EXPECT_EQ(Sql(file, "SELECT key FROM prefs ORDER BY key"), "a\npoison\nz\n");
}
#endif

#if !defined(__EMSCRIPTEN__)  // SQLite's own files
// Each case plants a file that is no usable store, either because it is not a database or because
// its prefs table has the wrong shape. All must end alike: one error line, an untouched copy, and
// a working new file.
TEST(SqliteStore, DamagedFileIsKeptAsideAndANewOneTakesItsPlace) {
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> damage;
    };
    const std::vector<Case> cases = {
        {"garbage", [](const auto& file) { WriteFile(file, std::string(3000, 'x') + "not a database"); }},
        {"other layout", [](const auto& file) { Sql(file, "CREATE TABLE prefs(name TEXT, number INTEGER); INSERT INTO prefs VALUES ('a', 1)"); }},
        // Saves would add rows that reads never reach.
        {"keys not unique", [](const auto& file) { Sql(file, "CREATE TABLE prefs(key, type, value); INSERT INTO prefs VALUES ('a', 'int', 1)"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const auto file = folder.path() / "prefs.db";
        c.damage(file);
        // Taken after the damage and before the open, so it is what the copy must match byte for
        // byte.
        const std::string before = ReadFile(file);
        LogCapture log;
        auto store = PreferenceStore::OpenFolder(folder.path());
        // An ASSERT, since the next lines index the first entry.
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_EQ(log.lines[0].level, LogLevel::Error);
        EXPECT_NE(log.lines[0].text.find("is damaged"), std::string::npos) << log.lines[0].text;
        EXPECT_TRUE(store->OnDisk());
        store->SetInt("works", 1);
        store->Flush();
        EXPECT_EQ(store->GetInt("works"), 1);

        const auto copies = DamagedCopies(folder.path());
        ASSERT_EQ(copies.size(), 1u);
        EXPECT_TRUE(ReadFile(copies[0]) == before) << "the damaged file was changed";
        // The message has to name the copy, so that whoever reads the log can find the old data.
        EXPECT_NE(log.lines[0].text.find(copies[0].string()), std::string::npos);
        // Closes the store, so the reopened one must get the value from the new file and not from
        // memory.
        store.reset();
        EXPECT_EQ(PreferenceStore::OpenFolder(folder.path())->GetInt("works"), 1) << "the new file keeps this run's saves";
    }
}
#endif

TEST(SqliteStore, SecondDamagedFileDoesNotOverwriteTheFirst) {
    TempFolder folder;
    const auto file = folder.path() / PreferenceStore::kFileName;
    LogCapture log;
    // The two damaged files have the same size but different bytes, so the copies can be told
    // apart by content.
    WriteFile(file, std::string(2048, '1'));
    // The returned store is dropped at once, which closes the replacement file before it is
    // overwritten below.
    PreferenceStore::OpenFolder(folder.path());
    WriteFile(file, std::string(2048, '2'));
    PreferenceStore::OpenFolder(folder.path());
    const auto copies = DamagedCopies(folder.path());
    ASSERT_EQ(copies.size(), 2u);
    // A set, because sorting by name need not give the order in which the files were damaged.
    const std::set<std::string> contents{ReadFile(copies[0]), ReadFile(copies[1])};
    EXPECT_TRUE(contents == (std::set<std::string>{std::string(2048, '1'), std::string(2048, '2')})) << "a damaged copy was overwritten";
}

#if !defined(__EMSCRIPTEN__)  // SQLite's own files
// A store that cannot be read for a while (another program holds it locked) is no damaged
// store: it must stay where it is, or the player's records would be moved out of the game's reach.
TEST(SqliteStore, LockedFileIsLeftWhereItIs) {
    TempFolder folder;
    const auto file = folder.path() / "prefs.db";
    {
        auto store = PreferenceStore::OpenFolder(folder.path());
        store->SetInt("best", 99);
        store->Flush();
    }
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &holder), SQLITE_OK);
    // In WAL mode BEGIN EXCLUSIVE alone still lets other connections read. Exclusive locking mode,
    // set before the first access, is what shuts them out.
    ASSERT_EQ(sqlite3_exec(holder, "PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    {
        LogCapture log;
        auto store = PreferenceStore::OpenFolder(folder.path());
        // The store falls back to memory for this run, and the single line must speak of opening,
        // not of damage.
        EXPECT_FALSE(store->OnDisk());
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_NE(log.lines[0].text.find("cannot open"), std::string::npos) << log.lines[0].text;
    }
    sqlite3_exec(holder, "COMMIT", nullptr, nullptr, nullptr);
    // A connection in exclusive locking mode keeps its locks after the commit; closing it is what
    // frees the file.
    sqlite3_close(holder);
    EXPECT_TRUE(DamagedCopies(folder.path()).empty());
    auto store = PreferenceStore::OpenFolder(folder.path());
    ASSERT_TRUE(store->OnDisk());
    EXPECT_EQ(store->GetInt("best"), 99);
}
#endif

TEST(SqliteStore, FolderThatCannotBeMadeGivesOneLineAndAMemoryStore) {
    TempFolder folder;
    const auto blocker = folder.path() / "a-file";
    WriteFile(blocker, "keep me");
    LogCapture log;
    // A folder cannot be created beneath a regular file, so this fails whatever rights the test
    // runs with.
    auto store = PreferenceStore::OpenFolder(blocker / "data");
    EXPECT_FALSE(store->OnDisk());
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].level, LogLevel::Error);
    EXPECT_EQ(ReadFile(blocker), "keep me");
}

TEST(Preferences, ActiveIsInMemoryUntilAStoreIsInstalled) {
    Preferences::Active().SetInt("before", 1);
    EXPECT_FALSE(Preferences::Active().OnDisk());
    TempFolder folder;
    // Install returns the store that was active until now, and the caller owns it. Its entries are
    // not carried over to the new one.
    auto previous = Preferences::Install(PreferenceStore::OpenFolder(folder.path()));
    EXPECT_EQ(previous->GetInt("before"), 1);
    EXPECT_TRUE(Preferences::Active().OnDisk());
    EXPECT_FALSE(Preferences::Active().HasKey("before"));
    // Puts the memory store back and drops the disk store while its folder still exists. The
    // active store is shared by the whole process, so later tests would otherwise write into a
    // removed folder.
    Preferences::Install(std::move(previous));
    EXPECT_EQ(Preferences::Active().GetInt("before"), 1);
}

#if !defined(__EMSCRIPTEN__)  // SQLite's own files
// Damage met by a save while the game runs is damage like that found at open: the file is kept
// aside as it was, said once, and a new one holds every record read before and every save after.
TEST(SqliteStore, DamageMetByASaveKeepsTheFileAsideAndANewOneKeepsEveryRecord) {
    TempFolder folder;
    const auto file = folder.path() / "prefs.db";
    {
        auto store = PreferenceStore::OpenFolder(folder.path());
        store->SetInt("best", 5000);
        store->SetString("name", "kept");
        store->Flush();
    }
    LogCapture log;
    auto store = PreferenceStore::OpenFolder(folder.path());
    ASSERT_TRUE(log.lines.empty());
    // The damage comes after a successful open, so it is the first flush below that runs into it.
    storedamage::OverwriteTablePageUnder(file);
    const std::string damaged = ReadFile(file);

    store->SetInt("hearts", 3);
    // The flush must recover by itself: the caller sees no error, and the value that met the
    // damage is saved too.
    EXPECT_NO_THROW(store->Flush());
    store->SetInt("best", 6000);
    // A second save checks that the new file is in normal use; the log must still hold one line
    // afterwards.
    EXPECT_NO_THROW(store->Flush());
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].text.find("found damaged while the game ran"), std::string::npos) << log.lines[0].text;
    const auto copies = DamagedCopies(folder.path());
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_TRUE(ReadFile(copies[0]) == damaged) << "the damaged file was changed";

    store.reset();
    auto again = PreferenceStore::OpenFolder(folder.path());
    // Three kinds of record are covered: "name" was only read before the damage, "hearts" was in
    // the flush that met it, and "best" went from 5000 to 6000 afterwards.
    EXPECT_EQ(again->All(), (std::map<std::string, PreferenceStore::Value>{{"best", 6000}, {"hearts", 3}, {"name", std::string("kept")}}));
}
#endif

#if !defined(__EMSCRIPTEN__)  // SQLite's own files
// Our files are regular files. A link to a device, or a folder where SQLite's side files go,
// is named once; the store then runs in memory and nothing is made next to the device.
TEST(SqliteStore, AFileThatIsNotARegularFileIsNamedOnceAndLeftAlone) {
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> plant;
        const char* said;
    };
    const std::vector<Case> cases = {
        {"a link to a device", [](const auto& file) { std::filesystem::create_symlink("/dev/null", file); }, "it is not a regular file"},
        {"a folder for the shared memory", [](const auto& file) { std::filesystem::create_directory(file.string() + "-shm"); },
         "prefs.db-shm is in the way"},
        {"a folder for the log", [](const auto& file) { std::filesystem::create_directory(file.string() + "-wal"); }, "prefs.db-wal is in the way"},
    };
    // These files may exist already for reasons outside the test, so their absence is checked at
    // the end only if neither was there before.
    const bool devJournalBefore = std::filesystem::exists("/dev/null-journal") || std::filesystem::exists("/dev/null-wal");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        c.plant(folder.path() / "prefs.db");
        LogCapture log;
        auto store = PreferenceStore::OpenFolder(folder.path());
        EXPECT_FALSE(store->OnDisk());
        store->SetInt("k", 1);
        // Flushing the memory store has to succeed quietly; a second log line here would break the
        // count below.
        store->Flush();
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_NE(log.lines[0].text.find(c.said), std::string::npos) << log.lines[0].text;
        EXPECT_TRUE(DamagedCopies(folder.path()).empty());
    }
    if (!devJournalBefore) {
        EXPECT_FALSE(std::filesystem::exists("/dev/null-journal"));
        EXPECT_FALSE(std::filesystem::exists("/dev/null-wal"));
    }
}
#endif

#if !defined(__EMSCRIPTEN__)  // SQLite's own files
// A session of many saves: the log is copied into the file and cut back as it goes, instead of
// growing to megabytes beside a store of a few kilobytes.
TEST(SqliteStore, TheLogStaysSmallOverALongSession) {
    TempFolder folder;
    auto store = PreferenceStore::OpenFolder(folder.path());
    for (int game = 0; game < 300; ++game) {
        // The letter changes with each round, so no save repeats the values of the one before. The
        // values alone come to 300 x 4 x 200 = 240,000 bytes, well over the limit checked below.
        for (const char* key : {"HiScoreData", "HeartAmount", "AppQuitTime", "Mix"}) store->SetString(key, std::string(200, 'a' + game % 26));
        store->Flush();
    }
    // Measured while the store is open, because SQLite normally removes the log when the last
    // connection closes. The limit is 131,072 bytes.
    EXPECT_LE(std::filesystem::file_size(folder.path() / "prefs.db-wal"), 128u * 1024);
}
#endif
