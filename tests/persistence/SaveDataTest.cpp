/*
 * Checks what SaveData writes to the preference store, what it reads back, and how it behaves when
 * the store or the data in it is bad. A fixture puts a test store, clock, locale and log sink in
 * place, so a test can set static fields, call a save or load, and compare the store, the fields
 * and the captured log lines. Those static fields outlive a test, which is why the fixture resets
 * them first. Tests that need a real file lay a second store over the fixture's one and change the
 * file through SQL; they are left out of Emscripten builds.
 */
#include <gtest/gtest.h>

#include <functional>

#include "hearts_items/HeartRechargeManager.h"
#include "persistence/SaveData.h"
#include "persistence/TestSupport.h"
#include "persistence/zWrenDataPackString.h"
#if !defined(__EMSCRIPTEN__)
#include "support/Sql.h"
#endif

using testsupport::ActiveStore;
using testsupport::EnvVar;
using testsupport::FakeClock;
using testsupport::LogCapture;
using testsupport::LogLine;
#if !defined(__EMSCRIPTEN__)
using testsupport::Sql;
#endif
using testsupport::TempFolder;

namespace {
constexpr std::int64_t k20240305_140709Utc = 1709647629;  // 15:07:09 in Central Europe

// Five hours behind UTC in winter, with one hour of daylight time from the second Sunday in March
// to the first Sunday in November. The test that uses it reads a January 1 instant, so the plain
// -5 h offset applies.
std::shared_ptr<FakeTimeZone> UsEastern() {
    return std::make_shared<FakeTimeZone>("US/Eastern", -5 * 3600, FakeTimeZone::DaylightRule{3, 2, 0, 2 * 3600, 11, 1, 0, 2 * 3600, 3600});
}

// Gives the stored form of a pack: UTF-16LE bytes, then Base64. "WDPS" becomes 8 bytes and so 12
// characters, "VwBEAFAAUwA=".
std::string Base64Of(const std::string& text) {
    return TextCodec::Base64Encode(TextCodec::Utf8ToUtf16LE(text));
}

}  // namespace

// GoogleTest builds a new fixture for each test, so the members below are in force before SetUp()
// runs and are undone in reverse order after the test.
class SaveDataTest : public ::testing::Test {
protected:
    // Resets only the static fields and leaves the store and clock alone. A test can therefore
    // call it again halfway to imitate a restart of the program with its saved data still there.
    void SetUp() override {
        SaveData::SaveDate = "(non)";
        SaveData::HighScore = 0;
        SaveData::MusicOnOff = "ON";
        SaveData::SFXOnOff = "ON";
        HeartRechargeManager::m_RechargeRemainTime = 0;
    }
    // The saved date is written in the format of this locale, so the expected texts such as
    // "3/5/2024 3:07:09 PM" depend on it.
    EnvVar lcAll_{"LC_ALL", "en_US.UTF-8"};
    FakeClock clock_{k20240305_140709Utc, FakeTimeZone::CentralEurope()};
    ActiveStore store_;
    LogCapture log_;
};

TEST_F(SaveDataTest, FreshInstallKeepsEveryDefaultAndWritesNothing) {
    // A value other than the default, to show that LoadAppQuitTime() leaves the field alone when
    // no quit time is stored. With a stored quit time but no recharge time, the field becomes 0
    // instead; see StoredQuitTimeTexts.
    HeartRechargeManager::m_RechargeRemainTime = 77;
    EXPECT_TRUE(SaveData::LoadOption());
    EXPECT_TRUE(SaveData::LoadHighScore());
    EXPECT_EQ(SaveData::LoadItemInfo("ResetItem1", 5), 5);
    EXPECT_EQ(SaveData::LoadHeartInfo(), 5);
    // The fake clock moves only when told to, so two readings of the current time can be compared
    // for equality.
    EXPECT_EQ(SaveData::LoadAppQuitTime(), LocalDateTime::Now());
    EXPECT_EQ(HeartRechargeManager::m_RechargeRemainTime, 77);
    EXPECT_EQ(SaveData::MusicOnOff, "ON");
    EXPECT_EQ(SaveData::SFXOnOff, "ON");
    EXPECT_EQ(SaveData::HighScore, 0);
    EXPECT_EQ(SaveData::SaveDate, "(non)");
    EXPECT_TRUE(store_->All().empty());
    EXPECT_TRUE(log_.lines.empty());
}

TEST_F(SaveDataTest, OptionsAndBestScoreAreStoredWithTheirHeaders) {
    SaveData::MusicOnOff = "OFF";
    ASSERT_TRUE(SaveData::SaveOption());
    EXPECT_EQ(SaveData::SaveDate, "3/5/2024 3:07:09 PM");
    // Comparing the whole map also proves that no further key was written. Saving one group adds
    // its own marker, QV_Option here, and the date that all groups share.
    EXPECT_EQ(store_->All(), (std::map<std::string, PreferenceStore::Value>{
                                 {"MusicOnOff", std::string("OFF")},
                                 {"QV_Option", std::string("on")},
                                 {"SFXOnOff", std::string("ON")},
                                 {"SaveDataDate", std::string("3/5/2024 3:07:09 PM")},
                             }));

    // One hour on, 15:07:09 becomes 16:07:09, so the second save has a different date from the
    // first in value as well as in format.
    clock_.Advance(3600);
    // Replaces the fixture's locale until the end of this test; its destructor then puts
    // en_US.UTF-8 back before the fixture restores the outer value.
    EnvVar german("LC_ALL", "de_DE.UTF-8");
    SaveData::HighScore = 1234;
    ASSERT_TRUE(SaveData::SaveHighScore());
    EXPECT_EQ(store_->GetString("SaveDataDate"), "05.03.2024 16:07:09");  // the last header wins
    EXPECT_EQ(store_->GetString("QV_HighScore"), "on");
    EXPECT_EQ(store_->GetString("HiScoreData"), Base64Of("WDPS,HighScore,1234,i"));

    // Without this reset the loads below could pass on values still in memory.
    SetUp();
    EXPECT_TRUE(SaveData::LoadOption());
    EXPECT_EQ(SaveData::MusicOnOff, "OFF");
    EXPECT_EQ(SaveData::SaveDate, "05.03.2024 16:07:09");
    EXPECT_TRUE(SaveData::LoadHighScore());
    EXPECT_EQ(SaveData::HighScore, 1234);
    EXPECT_TRUE(log_.lines.empty());
}

// The QV_Option key decides whether the group is read at all, and its text does not matter. After
// that a missing switch keeps its value in memory, while a missing date does not keep the old one.
TEST_F(SaveDataTest, OptionsLoadTakesWhatIsStoredKeyByKey) {
    struct Case {
        std::map<std::string, std::string> stored;
        const char* music;
        const char* sfx;
        const char* saveDate;
    };
    const Case cases[] = {
        {{{"MusicOnOff", "OFF"}, {"SFXOnOff", "OFF"}}, "mem", "mem", "(non)"},                           // no marker: ignored
        {{{"QV_Option", "anything"}, {"SFXOnOff", "OFF"}, {"SaveDataDate", "d"}}, "mem", "OFF", "d"},  // music missing: kept
        {{{"QV_Option", ""}, {"MusicOnOff", "off"}}, "off", "mem", ""},                               // taken unchanged; no date
    };
    for (const Case& c : cases) {
        store_->DeleteAll();
        for (const auto& [key, value] : c.stored) store_->SetString(key, value);
        // "mem" is a text no case stores, so finding it afterwards proves that the load did not
        // touch the switch.
        SaveData::MusicOnOff = SaveData::SFXOnOff = "mem";
        SaveData::SaveDate = "(non)";
        EXPECT_TRUE(SaveData::LoadOption());
        EXPECT_EQ(SaveData::MusicOnOff, c.music);
        EXPECT_EQ(SaveData::SFXOnOff, c.sfx);
        EXPECT_EQ(SaveData::SaveDate, c.saveDate);
    }
}

// Each case has the marker set, so the load goes on to the pack and must fail there. The cases
// follow the stages of reading: the Base64 text, the "WDPS" head, the entry with its value and
// tag, and then the integer itself.
TEST_F(SaveDataTest, BadBestScoreDataFailsWithAWarningAndKeepsTheScore) {
    struct Case {
        std::optional<std::string> stored;  // nullopt: "HiScoreData" missing
        const char* why;
    };
    // The third text is the Base64 of "WDPS" without its closing "=", which leaves 11 characters.
    // The fourth holds a good entry but no "WDPS" head, so the entry is not found.
    const Case cases[] = {
        {std::nullopt, "no \"HighScore\" entry"},
        {std::string("not*base64"), "not valid Base64"},
        {std::string("VwBEAFAAUwA"), "multiple of 4"},
        {Base64Of("HighScore,10,i"), "no \"HighScore\" entry"},
        {Base64Of("WDPS,HighScore,12"), "no value and tag"},
        {Base64Of("WDPS,HighScore,ten,i"), "not a 32-bit integer"},
        {Base64Of("WDPS,HighScore,10,s"), "not an integer"},
        {Base64Of("WDPS,HighScore,1.5,f"), "not an integer"},
    };
    for (const Case& c : cases) {
        store_->DeleteAll();
        store_->SetString("QV_HighScore", "on");
        if (c.stored) store_->SetString("HiScoreData", *c.stored);
        log_.lines.clear();
        SaveData::HighScore = 55;
        EXPECT_FALSE(SaveData::LoadHighScore());
        EXPECT_EQ(SaveData::HighScore, 55);
        // Stops the test if the count is wrong, because the next line takes element 0.
        ASSERT_EQ(log_.lines.size(), 1u);
        const LogLine& line = log_.lines[0];
        EXPECT_EQ(line.level, LogLevel::Warning);
        // rfind() with position 0 can match only at the start, so this is a test for a prefix.
        EXPECT_EQ(line.text.rfind("SaveData.LoadHiScore : Failed (", 0), 0u) << line.text;
        EXPECT_EQ(line.text.back(), ')');
        EXPECT_NE(line.text.find(c.why), std::string::npos) << line.text;
    }
    // A store written by hand with a pack of several entries still gives its score.
    zWrenDataPackString::PrefsSetStringUTF8("HiScoreData", "WDPS,name,\xF0\x9F\x98\x80,s,HighScore, 77 ,int");
    // The marker from the last pass of the loop is still in the store. The load has to step over
    // the name entry, whose character takes two UTF-16 units, accept the blanks around 77, and
    // take "int" as an integer tag just like "i".
    EXPECT_TRUE(SaveData::LoadHighScore());
    EXPECT_EQ(SaveData::HighScore, 77);
}

// A missing count gives a default: the one passed in for an item, and 5 for hearts. A stored count
// is raised to 0 if it is negative, so -3 loads as 0, and has no upper limit here, as INT32_MAX
// comes back unchanged.
TEST_F(SaveDataTest, CountsNeverLoadBelowZero) {
    struct Case {
        std::optional<std::int32_t> stored;
        std::int32_t item;
        std::int32_t hearts;
    };
    const Case cases[] = {{std::nullopt, 5, 5}, {-3, 0, 0}, {0, 0, 0}, {7, 7, 7}, {INT32_MAX, INT32_MAX, INT32_MAX}};
    for (const Case& c : cases) {
        store_->DeleteAll();
        if (c.stored) {
            store_->SetInt("ResetItem1", *c.stored);
            store_->SetInt("HeartAmount", *c.stored);
        }
        EXPECT_EQ(SaveData::LoadItemInfo("ResetItem1", 5), c.item);
        EXPECT_EQ(SaveData::LoadHeartInfo(), c.hearts);
    }
    SaveData::SaveItemInfo("ResetItem1", 3);
    SaveData::SaveHeartInfo(2);
    // Compares the typed value, so a count saved as the text "3" would not pass.
    EXPECT_EQ(store_->Get("ResetItem1"), PreferenceStore::Value(3));
    EXPECT_EQ(store_->Get("HeartAmount"), PreferenceStore::Value(2));
    EXPECT_TRUE(log_.lines.empty());
}

TEST_F(SaveDataTest, QuitTimeIsTheSameInstantAfterTheDeviceMovesZone) {
    clock_.SetUnixSeconds(1704067200);  // 2024-01-01 00:00:00 UTC
    SaveData::SaveAppQuitTime(123);
    // The number is the count of 100 ns ticks since year 1 with the top bit set:
    // 638396640000000000 - 2^63 = -8584975396854775808. The ticks are those of the UTC instant,
    // which is why a later change of zone does not shift it.
    EXPECT_EQ(store_->GetString("AppQuitTime"), "-8584975396854775808");
    EXPECT_EQ(store_->GetInt("RechargeRemainTime"), 123);

    // Time and zone both change between save and load, so the last check can give 650 only if the
    // zone has no part in the difference.
    clock_.Advance(650);
    clock_.SetZone(UsEastern());
    const LocalDateTime quit = SaveData::LoadAppQuitTime();
    // Loading the quit time also puts the saved recharge time back into HeartRechargeManager.
    EXPECT_EQ(HeartRechargeManager::m_RechargeRemainTime, 123);
    EXPECT_EQ(quit.UnixSeconds(), 1704067200);
    EXPECT_EQ(quit.OffsetSeconds(), -5 * 3600);  // shown in the new zone
    // Midnight UTC less five hours is 19:00 on the day before.
    EXPECT_EQ(quit.Fields().hour, 19);
    EXPECT_EQ(LocalDateTime::SecondsBetween(quit, LocalDateTime::Now()), 650);
}

// Clocks jump from 2:00 to 3:00 on this night. 1:59:30 is 00:59:30 UTC and 3:00:30 is 01:00:30
// UTC, so 60 seconds passed, although the wall readings lie 3660 seconds apart.
TEST_F(SaveDataTest, QuitTimeAcrossTheSpringClockChangeCountsRealSeconds) {
    const auto cet = FakeTimeZone::CentralEurope();
    clock_.SetUnixSeconds(LocalDateTime::FromWallTime(2024, 3, 31, 1, 59, 30, *cet).UnixSeconds());
    SaveData::SaveAppQuitTime(10);
    clock_.SetUnixSeconds(LocalDateTime::FromWallTime(2024, 3, 31, 3, 0, 30, *cet).UnixSeconds());
    EXPECT_EQ(LocalDateTime::SecondsBetween(SaveData::LoadAppQuitTime(), LocalDateTime::Now()), 60);
}

TEST_F(SaveDataTest, StoredQuitTimeTexts) {
    struct Case {
        const char* text;
        // False leaves RechargeRemainTime out of the store, which must load as 0 and must not
        // spoil the quit time.
        bool storeRecharge;
        std::optional<std::int64_t> unixSeconds;  // nullopt: fails, gives now
    };
    // The typographic minus stands in a literal of its own because a hex escape takes in every hex
    // digit that follows, and would swallow the 8584... after it. The value without the top bit is
    // midnight by the local clock, one hour before midnight UTC in a Central European winter. The
    // value of twenty nines does not fit in 64 bits.
    const Case cases[] = {
        {"-8584975396854775808", true, 1704067200},
        {"  -8584975396854775808\n", true, 1704067200},
        {"\xE2\x88\x92" "8584975396854775808", true, 1704067200},  // written under a culture with a typographic minus
        {"-8584975396854775808", false, 1704067200},
        {"638396640000000000", true, 1704067200 - 3600},  // no kind: a wall reading, here in Central Europe
        {"abc", true, std::nullopt},
        {"", true, std::nullopt},
        {"-8584975396854775808.5", true, std::nullopt},
        {"99999999999999999999", true, std::nullopt},
        {"-1", true, std::nullopt},  // ticks beyond the year 9999
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        store_->DeleteAll();
        store_->SetString("AppQuitTime", c.text);
        if (c.storeRecharge) store_->SetInt("RechargeRemainTime", 42);
        // 9 is neither the stored 42 nor the fallback 0, so a load that skipped the field would
        // show.
        HeartRechargeManager::m_RechargeRemainTime = 9;
        log_.lines.clear();
        const LocalDateTime loaded = SaveData::LoadAppQuitTime();
        EXPECT_EQ(HeartRechargeManager::m_RechargeRemainTime, c.storeRecharge ? 42 : 0);  // read before the text is parsed
        if (c.unixSeconds) {
            EXPECT_EQ(loaded.UnixSeconds(), *c.unixSeconds);
            EXPECT_TRUE(log_.lines.empty());
        } else {
            EXPECT_EQ(loaded, LocalDateTime::Now());
            ASSERT_EQ(log_.lines.size(), 1u);
            EXPECT_EQ(log_.lines[0].level, LogLevel::Error);
            EXPECT_EQ(log_.lines[0].text.rfind("LoadAppQuitTime Failed (", 0), 0u) << log_.lines[0].text;
        }
    }
}

// Makes the store fail on purpose and runs each operation once. The option and score calls return
// false and log a warning; the others log an error. A failed count load gives 0, not the default
// of 5 that a missing count gives, and a failed quit time load gives the current time.
TEST_F(SaveDataTest, EveryFailureLogsItsLineAtItsLevel) {
    struct Case {
        const char* name;
        // The calls have different results, so each case carries its own check of the returned
        // value and the loop below checks only the log.
        std::function<void()> run;
        LogLevel level;
        const char* text;
    };
    // Seeded before the fault is set, so that the three keys are there to be counted at the end.
    store_->SetString("QV_Option", "on");
    store_->SetString("QV_HighScore", "on");
    store_->SetString("AppQuitTime", "-8584975396854775808");
    const LocalDateTime now = LocalDateTime::Now();
    const std::vector<Case> cases = {
        {"LoadOption", [] { EXPECT_FALSE(SaveData::LoadOption()); }, LogLevel::Warning, "SaveData.LoadOption : Failed (disk gone)"},
        {"SaveOption", [] { EXPECT_FALSE(SaveData::SaveOption()); }, LogLevel::Warning, "SaveData.SaveOption : Failed (disk gone)"},
        {"SaveHighScore", [] { EXPECT_FALSE(SaveData::SaveHighScore()); }, LogLevel::Warning, "SaveData.SaveHiScore : Failed (disk gone)"},
        {"LoadHighScore", [] { EXPECT_FALSE(SaveData::LoadHighScore()); }, LogLevel::Warning, "SaveData.LoadHiScore : Failed (disk gone)"},
        {"LoadItemInfo", [] { EXPECT_EQ(SaveData::LoadItemInfo("ResetItem1", 5), 0); }, LogLevel::Error, "LoadMixItemInfo Failed (disk gone)"},
        {"SaveItemInfo", [] { SaveData::SaveItemInfo("ResetItem1", 3); }, LogLevel::Error, "Save ResetItem1 Failed (disk gone)"},
        {"LoadHeartInfo", [] { EXPECT_EQ(SaveData::LoadHeartInfo(), 0); }, LogLevel::Error, "LoadHeartInfo Failed (disk gone)"},
        {"SaveHeartInfo", [] { SaveData::SaveHeartInfo(3); }, LogLevel::Error, "SaveHeartInfo Failed (disk gone)"},
        {"LoadAppQuitTime", [&] { EXPECT_EQ(SaveData::LoadAppQuitTime(), now); }, LogLevel::Error, "LoadAppQuitTime Failed (disk gone)"},
        {"SaveAppQuitTime", [] { SaveData::SaveAppQuitTime(3); }, LogLevel::Error, "SaveAppQuitTime Failed (disk gone)"},
    };
    store_->SetFault("disk gone");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log_.lines.clear();
        c.run();
        // Compares the full list, so a second line for the same failure would not pass.
        EXPECT_EQ(log_.lines, (std::vector<LogLine>{{c.level, c.text}}));
    }
    EXPECT_THROW(SaveData::DeleteAndInit(true), StoreError);  // the one operation that lets it through
    store_->SetFault(std::nullopt);
    EXPECT_EQ(store_->All().size(), 3u);  // nothing was written or lost
}

#if !defined(__EMSCRIPTEN__)  // SQL on the desktop's file
// The trigger makes the database refuse each inserted row, so the save reaches the store's memory
// but not its file. SaveOption() must report that, while a later load still sees the new value.
TEST_F(SaveDataTest, FailedFlushKeepsTheInMemoryValue) {
    TempFolder folder;
    // Takes the place of the fixture's store until the end of the test. It is declared after the
    // folder, so the store is closed before the folder is deleted.
    ActiveStore disk(PreferenceStore::OpenFolder(folder.path()));
    // A trigger can only be put on a table that exists, so the store has to be opened first.
    Sql(folder.path() / "prefs.db", "CREATE TRIGGER refuse BEFORE INSERT ON prefs BEGIN SELECT RAISE(ABORT, 'disk refused'); END");
    SaveData::MusicOnOff = "OFF";
    EXPECT_FALSE(SaveData::SaveOption());
    EXPECT_EQ(log_.lines, (std::vector<LogLine>{{LogLevel::Warning, "SaveData.SaveOption : Failed (preference store access failed: disk refused)"}}));
    EXPECT_EQ(SaveData::MusicOnOff, "OFF");
    EXPECT_TRUE(SaveData::LoadOption());  // the unflushed write still reads back
    EXPECT_EQ(SaveData::MusicOnOff, "OFF");
}
#endif

#if !defined(__EMSCRIPTEN__)  // SQL on the desktop's file
// Shows that LoadOption() sets each field as it reads it and does not roll back: the music switch
// is read first and keeps "OFF", then the sound switch fails and keeps its value in memory.
TEST_F(SaveDataTest, OptionsLoadFailingHalfwayKeepsTheSwitchAlreadyRead) {
    TempFolder folder;
    {
        // The inner scope closes this store before the file is edited, and the second store then
        // reads the edited row afresh.
        ActiveStore disk(PreferenceStore::OpenFolder(folder.path()));
        SaveData::MusicOnOff = "OFF";
        ASSERT_TRUE(SaveData::SaveOption());
    }
    // Only the type is changed. The text "ON" stays, and it cannot be read as an integer.
    Sql(folder.path() / "prefs.db", "UPDATE prefs SET type = 'int' WHERE key = 'SFXOnOff'");
    ActiveStore disk(PreferenceStore::OpenFolder(folder.path()));
    SaveData::MusicOnOff = SaveData::SFXOnOff = "ON";
    EXPECT_FALSE(SaveData::LoadOption());
    EXPECT_EQ(SaveData::MusicOnOff, "OFF");
    EXPECT_EQ(SaveData::SFXOnOff, "ON");
    EXPECT_EQ(log_.lines,
              (std::vector<LogLine>{{LogLevel::Warning, "SaveData.LoadOption : Failed (stored value of \"SFXOnOff\" is not a 32-bit integer)"}}));
}
#endif

// The store is emptied in both passes. The flag decides only whether the score and date in memory
// go back to their defaults, and whether a line is logged.
TEST_F(SaveDataTest, DeleteAndInitErasesAndOptionallyResets) {
    for (bool init : {false, true}) {
        SaveData::HighScore = 900;
        ASSERT_TRUE(SaveData::SaveHighScore());
        SaveData::MusicOnOff = "OFF";
        // Drops whatever the save may have logged, so that only the lines of DeleteAndInit() are
        // compared.
        log_.lines.clear();
        SaveData::DeleteAndInit(init);
        EXPECT_TRUE(store_->All().empty());
        EXPECT_EQ(SaveData::HighScore, init ? 0 : 900);
        EXPECT_EQ(SaveData::SaveDate, init ? "(non)" : "3/5/2024 3:07:09 PM");
        EXPECT_EQ(SaveData::MusicOnOff, "OFF");  // switches are not records
        const std::vector<LogLine> expected = init ? std::vector<LogLine>{{LogLevel::Info, "SaveData.DeleteAndInit : Init"}} : std::vector<LogLine>{};
        EXPECT_EQ(log_.lines, expected);
    }
}

// The packed best is the record; its marker only tells that a group was saved once.
TEST_F(SaveDataTest, ThePackedBestIsReadWithoutItsMarker) {
    SaveData::HighScore = 4166;
    ASSERT_TRUE(SaveData::SaveHighScore());
    store_->DeleteKey("QV_HighScore");
    SaveData::HighScore = 0;
    EXPECT_TRUE(SaveData::LoadHighScore());
    EXPECT_EQ(SaveData::HighScore, 4166);
    EXPECT_TRUE(log_.lines.empty());

    // With the marker already gone, this leaves neither key, and the load succeeds without
    // touching the score. A marker without a pack is a failure instead, as the first case of
    // BadBestScoreDataFailsWithAWarningAndKeepsTheScore shows.
    store_->DeleteKey("HiScoreData");
    SaveData::HighScore = 12;
    EXPECT_TRUE(SaveData::LoadHighScore()) << "no marker and no pack: nothing was ever saved";
    EXPECT_EQ(SaveData::HighScore, 12);
}

// Another writer (a second tab, a store read before a failure) may hold a higher best than the
// one in memory: the stored best never goes down.
TEST_F(SaveDataTest, ABestIsWrittenAsTheHigherOfTheStoredAndTheNew) {
    SaveData::HighScore = 4166;
    ASSERT_TRUE(SaveData::SaveHighScore());
    // The lower score is offered to a store that holds 4166. The save succeeds, keeps 4166 and
    // copies it back into memory.
    SaveData::HighScore = 330;
    ASSERT_TRUE(SaveData::SaveHighScore());
    EXPECT_EQ(SaveData::HighScore, 4166) << "memory follows what is stored";
    // Cleared so that the 4166 checked next can only come from the store.
    SaveData::HighScore = 0;
    ASSERT_TRUE(SaveData::LoadHighScore());
    EXPECT_EQ(SaveData::HighScore, 4166);

    // An unreadable stored best does not hold the new one back.
    store_->SetString("HiScoreData", "not*base64");
    SaveData::HighScore = 500;
    ASSERT_TRUE(SaveData::SaveHighScore());
    SaveData::HighScore = 0;
    ASSERT_TRUE(SaveData::LoadHighScore());
    EXPECT_EQ(SaveData::HighScore, 500);
}

// A record of the other kind (written with --force or by hand) is a failure with its line,
// not a silent default.
TEST_F(SaveDataTest, ARecordOfTheWrongKindIsAFailureWithItsLine) {
    struct Case {
        const char* key;
        std::function<void()> load;
        const char* line;
    };
    const Case cases[] = {
        {"HeartAmount", [] { EXPECT_EQ(SaveData::LoadHeartInfo(), 0); }, "LoadHeartInfo Failed ("},
        {"ResetItem1", [] { EXPECT_EQ(SaveData::LoadItemInfo("ResetItem1", 5), 0); }, "LoadMixItemInfo Failed ("},
        {"AppQuitTime", [] { SaveData::LoadAppQuitTime(); }, "LoadAppQuitTime Failed ("},
        {"MusicOnOff", [] { EXPECT_FALSE(SaveData::LoadOption()); }, "SaveData.LoadOption : Failed ("},
        {"HiScoreData", [] { EXPECT_FALSE(SaveData::LoadHighScore()); }, "SaveData.LoadHiScore : Failed ("},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        store_->DeleteAll();
        // Both markers are set so that the option and score loads go on to the faulty record.
        store_->SetString("QV_Option", "on");
        store_->SetString("QV_HighScore", "on");
        // Picks out the keys that normally hold integers. They get a string and the others get an
        // integer, so "3" fails for its kind even though its text is a number.
        const bool integer = std::string(c.key) == "HeartAmount" || std::string(c.key) == "ResetItem1";
        if (integer) store_->SetString(c.key, "3");
        else store_->SetInt(c.key, 3);
        log_.lines.clear();
        c.load();
        ASSERT_FALSE(log_.lines.empty());
        EXPECT_EQ(log_.lines[0].text.rfind(c.line, 0), 0u) << log_.lines[0].text;
        // The message has to name the faulty key in quotes, not only the operation that failed.
        EXPECT_NE(log_.lines[0].text.find(std::string("\"") + c.key + "\""), std::string::npos) << log_.lines[0].text;
    }
}
