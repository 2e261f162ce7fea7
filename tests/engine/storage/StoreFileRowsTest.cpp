// The web build's store files: what the game makes of one as a closed tab, a damaged copy in the
// browser's storage or an earlier build (whose files were SQLite's) leaves it.
#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "engine/prefs/PreferenceStore.h"
#include "engine/storage/RowFile.h"
#include "engine/storage/StoreFile.h"
#include "engine/storage/WholeFile.h"
#include "persistence/TestSupport.h"
#include "services/standin/LeaderboardStore.h"

using testsupport::LogCapture;
using testsupport::TempFolder;
using Values = std::map<std::string, PreferenceStore::Value>;

namespace {

// A file that cannot be read comes back as an empty string, so a missing file and an empty one
// look the same to the callers.
std::string ReadFile(const std::filesystem::path& path) { return storage::ReadWhole(path).value_or(""); }
// The stream is a temporary that closes at the end of the statement, so the bytes are in the file
// before the next line runs. An existing file is replaced, not added to.
void WriteFile(const std::filesystem::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// Finds copies by the start of their name: the store's file name, a dot, the tag and a dash, with
// anything after that. The order is whatever the directory gives, so callers should rely on it
// only when they expect a single copy.
std::vector<std::filesystem::path> Kept(const std::filesystem::path& folder, const std::string& tag) {
    std::vector<std::filesystem::path> kept;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename().string().rfind(std::string(PreferenceStore::kFileName) + "." + tag + "-", 0) == 0) kept.push_back(entry.path());
    return kept;
}

// Two integers and two strings, so both kinds of value pass through the file. The text "kept" is
// also looked up in the raw bytes by the damage cases, so it should stay unlike the other keys and
// values.
const Values kRecords{{"best", 41992}, {"hearts", 3}, {"name", std::string("kept")}, {"music", std::string("OFF")}};

// Makes one commit for each record, four in all, and closes the store on return, so callers can
// read or damage the file afterwards. A failed ASSERT leaves only this helper, not the test that
// called it.
void WriteRecords(const std::filesystem::path& folder) {
    auto store = PreferenceStore::OpenFolder(folder);
    ASSERT_TRUE(store->OnDisk());
    for (const auto& [key, value] : kRecords) {
        if (const auto* n = std::get_if<std::int32_t>(&value)) store->SetInt(key, *n);
        else store->SetString(key, std::get<std::string>(value));
        store->Flush();
    }
}

std::string Lines(const LogCapture& log) {
    std::string text;
    for (const auto& line : log.lines) text += "\n  " + line.text;
    return text;
}

std::filesystem::path Fixture(const char* name) { return std::filesystem::path(MATCH3_TEST_DATA) / "stores" / name; }

}  // namespace

TEST(WebStoreFile, EveryCommitLeavesTheWholeFileAndTheHookSeesIt) {
    TempFolder folder;
    const auto file = folder.path() / "prefs.store";
    std::vector<std::string> seen;
    // The hook reads the file from disk at the moment of each commit. It refers to locals of this
    // test, so it has to be taken out again before they go.
    storage::StoreFile::SetCommitHook([&] { seen.push_back(ReadFile(file)); });
    WriteRecords(folder.path());
    storage::StoreFile::SetCommitHook(nullptr);
    // Four flushes give exactly four calls, so making the new, empty store does not run the hook.
    ASSERT_EQ(seen.size(), kRecords.size());
    for (const std::string& bytes : seen) EXPECT_EQ(bytes.rfind("m3store\n", 0), 0u) << "a whole file at each commit";
    EXPECT_EQ(PreferenceStore::OpenFolder(folder.path())->All(), kRecords);

    // A tab closed in the middle of a commit leaves the temporary file beside the old one.
    WriteFile(file.string() + ".part", "half a fi");
    LogCapture log;
    auto store = PreferenceStore::OpenFolder(folder.path());
    // The leftover is neither read nor reported: the old file alone decides what the store holds.
    EXPECT_EQ(store->All(), kRecords);
    EXPECT_TRUE(log.lines.empty()) << Lines(log);
    store->DeleteKey("name");
    // The next commit has to get past the leftover of the same name, and afterwards no .part file
    // remains.
    store->Flush();
    store.reset();
    Values after = kRecords;
    after.erase("name");
    EXPECT_EQ(PreferenceStore::OpenFolder(folder.path())->All(), after);
    EXPECT_FALSE(std::filesystem::exists(file.string() + ".part"));
}

// The file is kept aside as found, said once, and the new one holds every row still whole.
TEST(WebStoreFile, ADamagedOrForeignFileIsKeptAsideAndTheWholeRowsAreCarriedOver) {
    // Each case turns the bytes of a good store into bad ones; carried is what the store must hold
    // once it has been opened on them.
    struct Case {
        const char* what;
        std::function<std::string(std::string)> damage;
        const char* tag;
        const char* said;
        Values carried;
    };
    Values withoutName = kRecords;
    withoutName.erase("name");
    // Losing the last 3 bytes breaks the checksum but none of the four rows, so that case still
    // carries everything over. Garbage and another table's store both carry nothing, but they
    // differ in the tag of the copy kept aside: damaged for the one, not-ours for the other.
    const std::vector<Case> cases = {
        {"a byte of one row changed",
         [](std::string bytes) {
             // Turns "kept" into "kxpt". The length stays the same, so only the row of the key
             // "name" is lost and the other three can still be read.
             bytes[bytes.find("kept") + 1] = 'x';
             return bytes;
         },
         "damaged", "carrying over the 3 rows that could be read", withoutName},
        {"cut short", [](std::string bytes) { return bytes.substr(0, bytes.size() - 3); }, "damaged", "checksum does not match", kRecords},
        {"garbage", [](std::string) { return std::string(3000, 'x'); }, "damaged", "carrying over the 0 rows", {}},
        {"a store of another table", [](std::string) { return storage::EncodeRows({"other", "", "key, type, value", "key", "", "", "", ""}, {}); },
         "not-ours", "is not a preference store (it holds another table (other))", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        WriteRecords(folder.path());
        const auto file = folder.path() / "prefs.store";
        const std::string damaged = c.damage(ReadFile(file));
        WriteFile(file, damaged);
        // Capturing begins only after the good store was written, so the single line expected
        // below belongs to the open under test.
        LogCapture log;
        auto store = PreferenceStore::OpenFolder(folder.path());
        EXPECT_TRUE(store->OnDisk());
        EXPECT_EQ(store->All(), c.carried);
        ASSERT_EQ(log.lines.size(), 1u) << Lines(log);
        EXPECT_NE(log.lines[0].text.find(c.said), std::string::npos) << log.lines[0].text;
        const auto kept = Kept(folder.path(), c.tag);
        ASSERT_EQ(kept.size(), 1u);
        // Comparing inside EXPECT_TRUE keeps a failure from printing the raw bytes of both files.
        EXPECT_TRUE(ReadFile(kept[0]) == damaged) << "kept as found";
        EXPECT_NE(log.lines[0].text.find(kept[0].string()), std::string::npos);
        store->SetInt("after", 1);
        store->Flush();
        store.reset();
        // A second open has to be silent: the new file is whole, and the copy lying beside it is
        // not reported again.
        LogCapture quiet;
        EXPECT_EQ(PreferenceStore::OpenFolder(folder.path())->GetInt("after"), 1);
        EXPECT_TRUE(quiet.lines.empty()) << Lines(quiet);
    }
}

TEST(WebStoreFile, TheFolderRemovedUnderTheGameIsMadeAgainWithEverything) {
    TempFolder scratch;
    // The store gets a subfolder, so that removing it leaves the temporary folder itself in place.
    const auto folder = scratch.path() / "data";
    auto store = PreferenceStore::OpenFolder(folder);
    store->SetInt("best", 5);
    store->Flush();
    std::filesystem::remove_all(folder);
    LogCapture log;
    store->SetInt("hearts", 2);
    // This flush finds neither folder nor file. Writing only the changed key would lose "best",
    // which was saved before the removal, so the new file has to be written from everything the
    // store holds.
    store->Flush();
    ASSERT_EQ(log.lines.size(), 1u) << Lines(log);
    EXPECT_NE(log.lines[0].text.find("made it again with everything saved so far"), std::string::npos) << log.lines[0].text;
    store.reset();
    EXPECT_EQ(PreferenceStore::OpenFolder(folder)->All(), (Values{{"best", 5}, {"hearts", 2}}));
}

// A player of an earlier web build loses nothing: its SQLite files' rows come over once, and
// those files stay where they are.
TEST(WebStoreFile, AnEarlierBuildsSqliteFilesAreCarriedOverOnceAndLeftAsTheyAre) {
    TempFolder folder;
    std::filesystem::copy_file(Fixture("earlier-web-prefs.db"), folder.path() / "prefs.db");
    std::filesystem::copy_file(Fixture("earlier-web-leaderboard.db"), folder.path() / "leaderboard.db");
    // Taken before any store is opened, to be compared with the file once its rows have been
    // carried over.
    const std::string earlier = ReadFile(folder.path() / "prefs.db");
    {
        LogCapture log;
        auto store = PreferenceStore::OpenFolder(folder.path());
        EXPECT_EQ(store->GetInt("HeartAmount"), 2);
        EXPECT_EQ(store->GetString("MusicOnOff"), "OFF");
        EXPECT_EQ(store->All().size(), 7u);
        // Both stores are open on the same folder at once, each with its own earlier file. The two
        // log lines below come in the order of the two opens.
        auto board = LeaderboardStore::OpenFolder(folder.path());
        const auto entries = board->Entries("classic");
        // Three rows are carried over in all, but only two of them are listed for this board.
        ASSERT_EQ(entries.size(), 2u);
        EXPECT_EQ(entries[0].playerName, "Ada");
        EXPECT_EQ(entries[0].score, 4321);
        ASSERT_EQ(log.lines.size(), 2u) << Lines(log);
        EXPECT_NE(log.lines[0].text.find("carried the 7 rows of the earlier build's prefs.db"), std::string::npos) << log.lines[0].text;
        EXPECT_NE(log.lines[1].text.find("carried the 3 rows of the earlier build's leaderboard.db"), std::string::npos) << log.lines[1].text;
        // Changes a carried value in the new file only. If the next open carried the old rows over
        // again, it would read 2 instead of 1.
        store->SetInt("HeartAmount", 1);
        store->Flush();
    }
    EXPECT_TRUE(ReadFile(folder.path() / "prefs.db") == earlier) << "the earlier file is left as it is";
    LogCapture log;
    EXPECT_EQ(PreferenceStore::OpenFolder(folder.path())->GetInt("HeartAmount"), 1) << "the new file is the store from now on";
    EXPECT_TRUE(log.lines.empty()) << Lines(log);

    // An earlier file that cannot be read is said and left alone; the store starts empty.
    TempFolder broken;
    WriteFile(broken.path() / "prefs.db", earlier.substr(0, 5000));
    LogCapture said;
    // The 5000 bytes written are one page of 4096 and 904 bytes of the next, which is what the
    // message about whole pages refers to. Unlike a damaged prefs.store, this file is not renamed.
    auto store = PreferenceStore::OpenFolder(broken.path());
    EXPECT_TRUE(store->OnDisk());
    EXPECT_TRUE(store->All().empty());
    ASSERT_EQ(said.lines.size(), 1u) << Lines(said);
    EXPECT_NE(said.lines[0].text.find("cannot read"), std::string::npos) << said.lines[0].text;
    EXPECT_NE(said.lines[0].text.find("not a whole number of 4096-byte pages"), std::string::npos) << said.lines[0].text;
    EXPECT_EQ(ReadFile(broken.path() / "prefs.db"), earlier.substr(0, 5000));
}

// A value the game cannot read is copied aside before it is written over, as on the desktop.
TEST(WebStoreFile, TheUnreadableValuesOfAKeyAreKeptInAFileOfTheirOwnTheNewestFive) {
    TempFolder folder;
    for (int run = 0; run < 8; ++run) {
        auto store = PreferenceStore::OpenFolder(folder.path());
        store->SetString("HiScoreData", "not a pack " + std::to_string(run));
        store->Flush();
        LogCapture log;
        EXPECT_TRUE(store->KeepUnreadable("HiScoreData", "unreadable"));
        // Asking again for the same value succeeds without a second copy and, from run 5 on,
        // without a second log line.
        EXPECT_TRUE(store->KeepUnreadable("HiScoreData", "unreadable")) << "a copy of the same value once";
        // Run 5 brings the sixth value, the first for which an older copy has to go. After run 7
        // the values 0, 1 and 2 are gone and 3 to 7 remain.
        if (run >= 5) {
            ASSERT_EQ(log.lines.size(), 1u) << Lines(log);
            EXPECT_NE(log.lines[0].text.find("keeps the newest 5"), std::string::npos) << log.lines[0].text;
        }
    }
    // Has to name the same table and columns as the file, or decoding would not give Whole. It
    // also fixes the positions used below: row[2] is the value and row[3] the reason.
    const storage::Layout layout{"unreadable", "", "key, type, value, reason, kept_at", "key,value", "", "", "", ""};
    const storage::DecodedRows kept = storage::DecodeRows(ReadFile(folder.path() / "prefs-unreadable.store"), layout);
    ASSERT_EQ(kept.verdict, storage::DecodedRows::Verdict::Whole) << kept.reason;
    std::vector<std::string> values;
    for (const storage::Row& row : kept.rows) values.push_back(row[2].bytes);
    EXPECT_EQ(values, (std::vector<std::string>{"not a pack 3", "not a pack 4", "not a pack 5", "not a pack 6", "not a pack 7"}));
    EXPECT_EQ(kept.rows[0][3].bytes, "unreadable");
}
