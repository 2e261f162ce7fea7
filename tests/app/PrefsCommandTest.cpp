/*
 * Runs the preferences command in this process on a temporary data folder and checks its exit
 * status, its output and what it leaves in the store. Some tests let SaveData write or read the
 * same folder, so the command and the game have to agree on keys, types and encodings. The game's
 * store and the command take turns on the folder: one is finished before the other starts. Later
 * tests damage the store, watch the folder's lock during writes, and check how odd bytes are
 * printed.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "app/PrefsCommand.h"
#include "engine/ClassWide.h"
#include "engine/storage/FolderLock.h"
#include "engine/storage/StoreFile.h"
#include "hearts_items/HeartRechargeManager.h"
#include "persistence/SaveData.h"
#include "persistence/TestSupport.h"

using testsupport::ActiveStore;
using testsupport::EnvVar;
using testsupport::FakeClock;
using testsupport::TempFolder;

namespace {
// What one command left behind. In these tests status 0 means done, 2 means the words themselves
// were wrong, and 1 means a well-formed command that could not be carried out.
struct Result {
    int status;
    std::string out;
    std::string err;
};
}  // namespace

// GoogleTest builds a new fixture object for each test, so each one starts with its own temporary
// folder. The static records outlive the fixture, which is why SetUp resets them.
class PrefsCommandTest : public ::testing::Test {
protected:
    // The records in memory as at program start, whatever a test before left there.
    void SetUp() override { ClassWide::ResetAll(); }
    // The folder option goes in front of the command word, so args may itself begin with another
    // option such as --force.
    Result Run(std::vector<std::string> args) {
        args.insert(args.begin(), {"--data-dir", folder_.path().string()});
        return RunBare(args);
    }
    // Adds no folder, for tests that name a bad one, leave out its value or rely on the default.
    static Result RunBare(const std::vector<std::string>& args) {
        std::ostringstream out, err;
        const int status = RunPrefsCommand(args, out, err);
        return {status, out.str(), err.str()};
    }
    // Drops the status and the error text, so tests that expect list to fail call Run instead.
    std::string List() { return Run({"list"}).out; }

    // SaveData working on the same folder, as the game would.
    std::unique_ptr<ActiveStore> GameStore() { return std::make_unique<ActiveStore>(PreferenceStore::OpenFolder(folder_.path())); }

    TempFolder folder_;
};

TEST_F(PrefsCommandTest, SetGetListDelete) {
    EXPECT_EQ(Run({"set", "b", "string", "x\ty\\z"}).status, 0);
    EXPECT_EQ(Run({"set", "a", "int", "-2147483648"}).status, 0);
    EXPECT_EQ(Run({"set", "c", "string", ""}).status, 0);
    // Rows come out in key order, though b was set first. A tab in a value is written as \t and a
    // backslash is doubled, so each record stays on one line with three fields. The empty value of
    // c leaves its line ending in a tab.
    EXPECT_EQ(List(), "a\tint\t-2147483648\nb\tstring\tx\\ty\\\\z\nc\tstring\t\n");
    const Result got = Run({"get", "a"});
    EXPECT_EQ(got.status, 0);
    EXPECT_EQ(got.out, "a\tint\t-2147483648\n");
    // Setting an existing key replaces its type along with its value.
    EXPECT_EQ(Run({"set", "a", "string", "now text"}).status, 0);
    EXPECT_EQ(Run({"delete", "b"}).status, 0);
    EXPECT_EQ(List(), "a\tstring\tnow text\nc\tstring\t\n");
}

TEST_F(PrefsCommandTest, BadWordsAreRefusedAndChangeNothing) {
    ASSERT_EQ(Run({"set", "keep", "int", "1"}).status, 0);
    const std::string before = List();
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* message;
    };
    // 2147483648 is one more than the largest 32-bit integer. " 5" is refused although the C
    // number parsers skip leading spaces, so the whole text has to be the number.
    const std::vector<Case> cases = {
        {{}, 2, "no command"},
        {{"frob"}, 2, "unknown command \"frob\""},
        {{"get"}, 2, "takes 1 argument"},
        {{"list", "extra"}, 2, "takes 0 argument"},
        {{"set", "keep", "int"}, 2, "takes 3 argument"},
        {{"set", "keep", "float", "1.5"}, 2, "unknown type \"float\""},
        {{"set", "keep", "int", "2147483648"}, 2, "not a 32-bit integer"},
        {{"set", "keep", "int", "12abc"}, 2, "not a 32-bit integer"},
        {{"set", "keep", "int", " 5"}, 2, "not a 32-bit integer"},
        {{"set", "keep", "int", ""}, 2, "not a 32-bit integer"},
        {{"set", "", "string", "v"}, 2, "must not be empty"},
        {{"get", "missing"}, 1, "no key \"missing\""},
        {{"delete", "missing"}, 1, "no key \"missing\""},
        {{"decode", "missing"}, 1, "no key \"missing\""},
        {{"decode", "keep"}, 1, "holds an integer"},
    };
    for (const Case& c : cases) {
        const Result r = Run(c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_TRUE(r.out.empty());
    }
    // RunBare is needed here, as Run would supply the folder whose absence is being tested.
    EXPECT_EQ(RunBare({"--data-dir"}).status, 2);
    EXPECT_EQ(List(), before);
}

TEST_F(PrefsCommandTest, WhatTheCommandWritesTheGameReads) {
    // The clock stands 1000 seconds after 1704067200, and the quit time written below loads as
    // that earlier second, hence the difference of 1000.
    FakeClock clock(1704067200 + 1000);
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"set", "QV_Option", "string", "on"},
             {"set", "MusicOnOff", "string", "OFF"},
             {"set", "HeartAmount", "int", "-3"},
             {"set", "ResetItem1", "int", "9"},
             {"set", "AppQuitTime", "string", "-8584975396854775808"},
             {"set", "RechargeRemainTime", "int", "120"},
         })
        ASSERT_EQ(Run(args).status, 0);

    // Opened after the last command has finished, so the values below come from what the commands
    // stored.
    auto game = GameStore();
    EXPECT_TRUE(SaveData::LoadOption());
    EXPECT_EQ(SaveData::MusicOnOff, "OFF");
    // No command wrote the sound effects setting, so it loads as ON.
    EXPECT_EQ(SaveData::SFXOnOff, "ON");
    // The stored count of -3 loads as 0.
    EXPECT_EQ(SaveData::LoadHeartInfo(), 0);
    EXPECT_EQ(SaveData::LoadItemInfo("ResetItem1", 5), 9);
    EXPECT_EQ(LocalDateTime::SecondsBetween(SaveData::LoadAppQuitTime(), LocalDateTime::Now()), 1000);
    // Nothing here asks for the remaining time by name; the calls above fill this field as a side
    // effect.
    EXPECT_EQ(HeartRechargeManager::m_RechargeRemainTime, 120);
}

TEST_F(PrefsCommandTest, WhatTheGameWritesTheCommandShows) {
    // The saved date is stored as text, so the locale and the time zone are both pinned to make
    // the listing below exact.
    EnvVar lcAll("LC_ALL", "en_GB.UTF-8");
    FakeClock clock(1704067200, std::make_shared<FakeTimeZone>("UTC", 0));
    {
        // The store is closed at the end of this block, before the command opens the same folder.
        auto game = GameStore();
        SaveData::HighScore = 4321;
        ASSERT_TRUE(SaveData::SaveHighScore());
        SaveData::SaveHeartInfo(4);
    }
    EXPECT_EQ(List(),
              "HeartAmount\tint\t4\n"
              "HiScoreData\tstring\tVwBEAFAAUwAsAEgAaQBnAGgAUwBjAG8AcgBlACwANAAzADIAMQAsAGkA\n"
              "QV_HighScore\tstring\ton\n"
              "SaveDataDate\tstring\t01/01/2024 00:00:00\n");
    const Result decoded = Run({"decode", "HiScoreData"});
    EXPECT_EQ(decoded.status, 0) << decoded.err;
    EXPECT_EQ(decoded.out, "HighScore\tint\t4321\n");

    // Decoding can fail at two stages. The "!" is outside the Base64 alphabet, so this value stops
    // at the first; the next one is valid Base64 but its content is no data pack.
    ASSERT_EQ(Run({"set", "HiScoreData", "string", "VwBEAFAAUw!="}).status, 0);
    const Result bad = Run({"decode", "HiScoreData"});
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.err.find("not valid Base64"), std::string::npos) << bad.err;
    ASSERT_EQ(Run({"set", "HiScoreData", "string", "aABpAA=="}).status, 0);  // "hi"
    EXPECT_NE(Run({"decode", "HiScoreData"}).err.find("does not hold a data pack"), std::string::npos);
}

TEST_F(PrefsCommandTest, WipeErasesEverythingAndResetsTheRecords) {
    ASSERT_EQ(Run({"set", "HeartAmount", "int", "2"}).status, 0);
    ASSERT_EQ(Run({"set", "QV_Option", "string", "on"}).status, 0);
    // These are set in memory without being saved. The command runs in this process, so its reset
    // of the records shows in the same static fields.
    SaveData::HighScore = 50;
    SaveData::SaveDate = "yesterday";
    const Result wiped = Run({"wipe"});
    EXPECT_EQ(wiped.status, 0);
    EXPECT_EQ(wiped.err, "[info] SaveData.DeleteAndInit : Init\n");
    EXPECT_EQ(List(), "");
    EXPECT_EQ(SaveData::HighScore, 0);
    EXPECT_EQ(SaveData::SaveDate, "(non)");
}

TEST_F(PrefsCommandTest, DamagedStoreIsReportedAndNothingIsWritten) {
    // 4096 "#" bytes lack the header of an SQLite database. The temporary stream closes at the end
    // of the statement, so the bytes are in the file before the command runs.
    std::ofstream(folder_.path() / "prefs.db", std::ios::binary) << std::string(4096, '#');
    const Result r = Run({"set", "k", "int", "1"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("is damaged"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("nothing was changed"), std::string::npos) << r.err;
    EXPECT_EQ(Run({"list"}).status, 1);
    // The empty braces make the end iterator. Leaving out the lock file, one entry must remain:
    // the damaged store, with no renamed copy or new database beside it.
    EXPECT_EQ(std::count_if(std::filesystem::directory_iterator(folder_.path()), {},
                            [](const auto& entry) { return entry.path().filename() != FolderLock::kFileName; }),
              1)
        << "the command leaves the file for the game to keep aside";
}

TEST_F(PrefsCommandTest, WithoutDataDirTheDefaultFolderIsUsed) {
    // The default folder is match3 under XDG_DATA_HOME, so pointing that at the temporary folder
    // keeps the test away from the user's own data.
    EnvVar xdg("XDG_DATA_HOME", folder_.path().c_str());
    EXPECT_EQ(RunBare({"set", "k", "int", "7"}).status, 0);
    EXPECT_TRUE(std::filesystem::exists(folder_.path() / "match3" / "prefs.db"));
    EXPECT_EQ(RunBare({"get", "k"}).out, "k\tint\t7\n");
}

// A row whose value does not match its type: list shows it and goes on; delete and set repair it.
TEST_F(PrefsCommandTest, AMalformedRowIsListedAndCanBeDeletedOrWrittenOver) {
    // This first set creates the database and its prefs table, which the raw INSERT below needs.
    ASSERT_EQ(Run({"set", "a", "int", "1"}).status, 0);
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((folder_.path() / "prefs.db").c_str(), &db), SQLITE_OK);
        // The set command refuses such values, so the rows are put in through SQLite: text under
        // the type int, and a number under the type string.
        ASSERT_EQ(sqlite3_exec(db, "INSERT INTO prefs VALUES ('bad', 'int', 'abc'), ('worse', 'string', 12)", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    const Result listed = Run({"list"});
    EXPECT_EQ(listed.status, 0);
    EXPECT_EQ(listed.out,
              "a\tint\t1\n"
              "bad\tmalformed\tstored value of \"bad\" is not a 32-bit integer\n"
              "worse\tmalformed\tstored value of \"worse\" is not text\n");
    // Asking for the malformed row itself is a failure, while list reports it in place and still
    // ends with 0.
    EXPECT_EQ(Run({"get", "bad"}).status, 1);
    EXPECT_EQ(Run({"delete", "bad"}).status, 0);
    EXPECT_EQ(Run({"set", "worse", "string", "fine"}).status, 0);
    EXPECT_EQ(List(), "a\tint\t1\nworse\tstring\tfine\n");
}

// The game reads its own records with their own types only: another type would read as
// nothing, and the next game over would write a lower best over it.
TEST_F(PrefsCommandTest, AGameRecordIsWrittenOnlyWithItsOwnTypeUnlessForced) {
    // Each record is tried with the other one's type: the high score is kept as a string, the
    // heart count as an integer.
    for (const std::vector<std::string>& words : {std::vector<std::string>{"set", "HiScoreData", "int", "5"},
                                                  {"set", "HeartAmount", "string", "5"}}) {
        const Result refused = Run(words);
        EXPECT_EQ(refused.status, 1);
        EXPECT_NE(refused.err.find("--force"), std::string::npos) << refused.err;
    }
    EXPECT_EQ(List(), "");
    EXPECT_EQ(Run({"set", "HeartAmount", "int", "5"}).status, 0);
    EXPECT_EQ(Run({"--force", "set", "HiScoreData", "int", "5"}).status, 0);
    EXPECT_EQ(List(), "HeartAmount\tint\t5\nHiScoreData\tint\t5\n");
}

namespace {
// An output stream that notes, at every write, whether the data folder's lock is held.
class LockWatch : public std::streambuf {
public:
    explicit LockWatch(std::filesystem::path folder) : folder_(std::move(folder)) {}
    // One entry for each character written, true where the lock was held at that moment.
    std::vector<bool> held;

protected:
    // The buffer has no put area, so the stream passes each character through here. Returning the
    // character rather than EOF tells the stream that the write succeeded.
    int overflow(int c) override {
        // The command's own lock counts as held elsewhere, even though it runs in this same
        // process.
        held.push_back(FolderLock::HeldElsewhere(folder_));
        return c;
    }

private:
    std::filesystem::path folder_;
};
}  // namespace

// A game starting between the command's look at the lock and its write would overwrite the
// change: the lock is held from before the store is read until the change is written.
TEST_F(PrefsCommandTest, ACommandThatWritesHoldsTheLockThroughout) {
    ASSERT_EQ(Run({"set", "HeartAmount", "int", "2"}).status, 0);
    LockWatch watch(folder_.path());
    std::ostream err(&watch);
    std::ostringstream out;
    // Called directly because Run collects the error text in a stream of its own, and the watch
    // has to be behind that stream.
    ASSERT_EQ(RunPrefsCommand({"--data-dir", folder_.path().string(), "wipe"}, out, err), 0);
    // With nothing written, the count of false entries below would be 0 and prove nothing.
    ASSERT_FALSE(watch.held.empty()) << "wipe says what it did";
    EXPECT_EQ(std::count(watch.held.begin(), watch.held.end(), false), 0) << "the lock was let go before the command ended";

    std::vector<bool> atCommit;
    // The hook is shared by the whole process and refers to a local vector, so it must be cleared
    // before the test returns. The checks up to that point are EXPECTs, which do not leave early.
    storage::StoreFile::SetCommitHook([&] { atCommit.push_back(FolderLock::HeldElsewhere(folder_.path())); });
    EXPECT_EQ(Run({"set", "k", "int", "1"}).status, 0);
    EXPECT_EQ(Run({"delete", "k"}).status, 0);
    storage::StoreFile::SetCommitHook(nullptr);
    // One commit for set and one for delete, both under the lock.
    EXPECT_EQ(atCommit, (std::vector<bool>{true, true}));
    EXPECT_FALSE(FolderLock::HeldElsewhere(folder_.path()));
}

TEST_F(PrefsCommandTest, ControlCharactersAndBrokenBytesAreShownEscaped) {
    const std::string key = "k\x1b[2J";
    // C2 9B is well-formed UTF-8 for a control character, so it is escaped byte by byte, and FF
    // can never occur in UTF-8. C3 A9 is a printable letter and passes unchanged.
    ASSERT_EQ(Run({"set", key, "string", std::string("bell\x07 del\x7f c1\xc2\x9b bad\xff ok\xc3\xa9 tab\t")}).status, 0);
    const std::string expected = "k\\x1B[2J\tstring\tbell\\x07 del\\x7F c1\\xC2\\x9B bad\\xFF ok\xc3\xa9 tab\\t\n";
    EXPECT_EQ(List(), expected);
    EXPECT_EQ(Run({"get", key}).out, expected);
}

TEST_F(PrefsCommandTest, ADataDirThatIsNotAFolderIsRefused) {
    std::ofstream(folder_.path() / "file") << "x";
    // Reading and writing commands alike must refuse the path, with status 1 because the words
    // themselves are right.
    for (const std::vector<std::string>& words : {std::vector<std::string>{"list"}, {"get", "k"}, {"set", "k", "int", "1"}}) {
        std::vector<std::string> args{"--data-dir", (folder_.path() / "file").string()};
        args.insert(args.end(), words.begin(), words.end());
        const Result r = RunBare(args);
        EXPECT_EQ(r.status, 1) << words[0];
        EXPECT_NE(r.err.find("is not a folder"), std::string::npos) << r.err;
    }
}
