// Hearts on the real Menu: the catch-up for the time away, spending through the play control,
// the countdown, and what is stored at quit and when the Menu is left.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scenes/ShellTestWorld.h"
#include "support/LogCapture.h"

namespace {

class HeartRechargeTest : public ::testing::Test {
protected:
    HeartRechargeManager& Hearts() { return *world.Object("Hearts").Find<HeartRechargeManager>(); }
    // The state a quit left behind, `away` seconds before now (negative: the clock was set back).
    void StoreQuit(int hearts, int countdown, std::int64_t away) {
        world.JumpClock(-away);
        SaveData::SaveHeartInfo(hearts);
        SaveData::SaveAppQuitTime(countdown);
        world.JumpClock(away);
    }
    void OpenMenu() { world.backend.engine().Scenes().LoadNow(kMenuScene); }
    int Stored(const char* key) { return Preferences::Active().GetInt(key); }

    LogCapture log;
    ShellTestWorld world;
};

TEST_F(HeartRechargeTest, FirstStartHasFiveHeartsAndNoCountdown) {
    OpenMenu();
    EXPECT_EQ(world.Text("HeartCount"), "5");
    EXPECT_EQ(world.Text("HeartTimer"), "00:00");
    EXPECT_FALSE(Hearts().IsRecharging());
    EXPECT_EQ(log.Count("TimeDifference In Sec :0s"), 1u);
}

// hearts, countdown at the quit, seconds away -> hearts, countdown shown (00:00: none runs).
TEST_F(HeartRechargeTest, TimeAwayIsCreditedAndTheCountdownContinuesTheTimeOwed) {
    struct Case {
        int hearts, countdown;
        std::int64_t away;
        int expectHearts;
        const char* expectTimer;
    };
    const std::vector<Case> cases = {
        {2, 0, 1000, 5, "00:00"},    // 3 credited
        {2, 0, 650, 4, "04:10"},     // 2 credited, 50 s into the third
        {2, 120, 100, 2, "00:20"},   // the countdown running at the quit goes on
        {2, 120, 120, 3, "05:00"},   // it ended just now
        {2, 120, 430, 4, "04:50"},   // ended at 120, another at 420, 10 s into the next
        {0, 0, -3600, 0, "05:00"},   // clock set back: nothing taken, a full countdown
        {3, 200, -50, 3, "03:20"},   // clock set back: the countdown resumes where it stood
        {7, 0, 0, 5, "00:00"},       // more than the maximum stored
        {1, 999, 0, 1, "05:00"},     // a stored countdown longer than an interval
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.hearts) + " hearts, countdown " + std::to_string(c.countdown) + ", away " +
                     std::to_string(c.away));
        StoreQuit(c.hearts, c.countdown, c.away);
        OpenMenu();
        EXPECT_EQ(world.Text("HeartCount"), std::to_string(c.expectHearts));
        EXPECT_EQ(world.Text("HeartTimer"), c.expectTimer);
        EXPECT_EQ(Hearts().IsRecharging(), c.expectHearts < HeartRechargeManager::MAX_HEART);
        EXPECT_GE(Hearts().HeartAmount(), 0);
        world.backend.engine().Scenes().Unload();
    }
}

TEST_F(HeartRechargeTest, ASpentHeartComesBackAfterTheIntervalCountingDownEachSecond) {
    OpenMenu();
    Hearts().OnClickUseHeart();
    EXPECT_EQ(world.Text("HeartCount"), "4");
    EXPECT_EQ(world.Text("HeartTimer"), "05:00");
    world.backend.RunFor(1.0);
    EXPECT_EQ(world.Text("HeartTimer"), "04:59");
    world.backend.RunFor(299.0);
    EXPECT_EQ(world.Text("HeartCount"), "5");
    EXPECT_EQ(world.Text("HeartTimer"), "00:00");
    EXPECT_FALSE(Hearts().IsRecharging());
    EXPECT_EQ(log.Count("HeartAmount reached max amount"), 1u);
}

TEST_F(HeartRechargeTest, SpendingDuringACountdownKeepsItAndTheNextStartsFromFiveMinutes) {
    OpenMenu();
    for (int i = 0; i < 3; ++i) Hearts().OnClickUseHeart();
    world.backend.RunFor(0.5);
    EXPECT_EQ(world.Text("HeartCount"), "2");
    EXPECT_EQ(log.Count("DoRechargeTimer"), 1u);
    world.backend.RunFor(299.6);
    EXPECT_EQ(world.Text("HeartCount"), "3");
    EXPECT_EQ(world.Text("HeartTimer"), "05:00");
    EXPECT_TRUE(Hearts().IsRecharging());
}

TEST_F(HeartRechargeTest, PlayControlSpendsAHeartThenStartsTheGame) {
    world.Launch(kMenuScene);
    world.Press("PlayButton");
    EXPECT_EQ(world.Text("HeartCount"), "4");
    EXPECT_TRUE(world.WaitForScene(kGameScene));
}

TEST_F(HeartRechargeTest, WithNoHeartThePlayControlSaysWhenTheNextComesAndStaysInTheMenu) {
    StoreQuit(0, 30, 0);
    world.Launch(kMenuScene);
    EXPECT_FALSE(world.Shown("NoHeartNotice"));
    world.Press("PlayButton");
    world.backend.RunFor(2);
    EXPECT_EQ(world.ActiveName(), kMenuScene);
    EXPECT_EQ(world.Text("HeartCount"), "0");
    ASSERT_TRUE(world.Shown("NoHeartNotice"));
    EXPECT_EQ(world.Text("NoHeartNotice"), "No hearts left. Next heart in " + world.Text("HeartTimer"));
    // The heart shows empty and the play control rests at its full size meanwhile.
    auto heartPicture = [&] { return world.Object("HeartIcon").Find<UiImage>()->sprite->Name(); };
    EXPECT_EQ(heartPicture(), "heart_empty");
    EXPECT_EQ(world.Object("PlayButton").localScale, (Vec3{1, 1, 1}));
    world.backend.RunFor(30);
    EXPECT_EQ(world.Text("HeartCount"), "1");
    EXPECT_FALSE(world.Shown("NoHeartNotice"));
    EXPECT_EQ(heartPicture(), "heart");
    world.backend.RunFor(0.5);
    EXPECT_LT(world.Object("PlayButton").localScale.x, 1.0f) << "pulsing again";
}

// Leaving the Menu stores the hearts, so the next Menu resumes rather than restoring the last quit.
TEST_F(HeartRechargeTest, ReturningToTheMenuResumesTheHeartsAndTheCountdown) {
    StoreQuit(5, 0, 0);
    world.Launch(kMenuScene);
    world.Press("PlayButton");
    const double spentAt = Time::Now();
    ASSERT_TRUE(world.WaitForScene(kGameScene));
    EXPECT_EQ(Stored("HeartAmount"), 4);
    world.backend.RunFor(40);
    world.Key(Key::Escape);
    ASSERT_TRUE(world.WaitForScene(kMenuScene));

    EXPECT_EQ(world.Text("HeartCount"), "4");
    const int left = HeartRechargeManager::m_RechargeRemainTime;
    const double expected = 300 - (Time::Now() - spentAt);
    EXPECT_NEAR(left, expected, 2.0);
    EXPECT_TRUE(Hearts().IsRecharging());
}

TEST_F(HeartRechargeTest, QuitStoresTheCountTheTimeAndTheCountdown) {
    OpenMenu();
    Hearts().OnClickUseHeart();
    Hearts().OnClickUseHeart();
    world.backend.RunFor(10);
    world.backend.Quit();
    world.backend.Frame();
    EXPECT_EQ(log.Count("GoodsRechargeTester: OnApplicationQuit()"), 2u);  // the hearts and the item
    EXPECT_EQ(Stored("HeartAmount"), 3);
    EXPECT_EQ(Stored("RechargeRemainTime"), HeartRechargeManager::m_RechargeRemainTime);
    EXPECT_NEAR(Stored("RechargeRemainTime"), 290, 1);
    EXPECT_EQ(SaveData::LoadAppQuitTime(), LocalDateTime::Now());
}

TEST(HeartTimeFormat, MinutesAndSecondsTwoDigitsAtLeast) {
    EXPECT_EQ(HeartRechargeManager::ToTimeFormat(300), "05:00");
    EXPECT_EQ(HeartRechargeManager::ToTimeFormat(59), "00:59");
    EXPECT_EQ(HeartRechargeManager::ToTimeFormat(6000), "100:00");
    EXPECT_EQ(HeartRechargeManager::ToTimeFormat(0), "00:00");
}

}  // namespace
