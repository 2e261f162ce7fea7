// What the device's clock can do to the hearts between a quit and the next launch, and while
// a countdown runs: the count stays within 0 to 5, the countdown within the interval.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "scenes/ShellTestWorld.h"

namespace {
class HeartClockFaultTest : public ::testing::Test {
protected:
    HeartRechargeManager& Hearts() { return *world.Object("Hearts").Find<HeartRechargeManager>(); }
    // Minutes and seconds of the countdown label, in seconds.
    int CountdownShown() {
        std::string text = world.Text("HeartTimer");
        auto colon = text.find(':');
        return std::stoi(text.substr(0, colon)) * 60 + std::stoi(text.substr(colon + 1));
    }
    void ExpectSane(const std::string& what) {
        SCOPED_TRACE(what);
        EXPECT_GE(Hearts().HeartAmount(), 0);
        EXPECT_LE(Hearts().HeartAmount(), HeartRechargeManager::MAX_HEART);
        EXPECT_GE(CountdownShown(), 0);
        EXPECT_LE(CountdownShown(), Hearts().HeartRechargeInterval);
        EXPECT_GE(HeartRechargeManager::m_RechargeRemainTime, 0);
        EXPECT_LE(HeartRechargeManager::m_RechargeRemainTime, Hearts().HeartRechargeInterval);
    }
    ShellTestWorld world;
};

constexpr std::int64_t kYear = 365LL * 24 * 3600;
}  // namespace

TEST_F(HeartClockFaultTest, ClockJumpsAndZoneChangesBetweenQuitAndLaunch) {
    struct Case {
        const char* what;
        std::int64_t jump;                       // the wall clock moves this far after the quit
        std::shared_ptr<const TimeZone> zoneAtLaunch;  // nullptr: as at the quit
    };
    const std::vector<Case> cases = {
        {"set back a minute", -60, nullptr},
        {"set back ten years", -10 * kYear, nullptr},
        {"forward a day", 24 * 3600, nullptr},
        {"forward a century", 100 * kYear, nullptr},
        {"flown to another zone", 30, std::make_shared<FakeTimeZone>("UTC-8", -8 * 3600)},
        {"flown east, clock back an hour", -3600, std::make_shared<FakeTimeZone>("UTC+14", 14 * 3600)},
    };
    for (const Case& c : cases) {
        for (int hearts : {0, 3}) {
            for (int countdown : {0, 17, 300}) {
                world.Launch(kMenuScene);
                world.backend.engine().Scenes().Unload();
                SaveData::SaveHeartInfo(hearts);
                SaveData::SaveAppQuitTime(countdown);
                world.JumpClock(c.jump);
                if (c.zoneAtLaunch) WallClock::SetZone(c.zoneAtLaunch);
                world.Launch(kMenuScene);
                ExpectSane(std::string(c.what) + ", " + std::to_string(hearts) + " hearts, countdown " +
                           std::to_string(countdown));
                world.backend.RunFor(2);
                ExpectSane(std::string(c.what) + ", two seconds on");
                world.backend.engine().Scenes().Unload();
                WallClock::SetZone(std::make_shared<FakeTimeZone>("UTC+2", 2 * 3600));
            }
        }
    }
}

TEST_F(HeartClockFaultTest, ADaylightSavingChangeDuringTheRechargeNeitherGivesNorTakesAnHour) {
    // Quit in Central Europe just before the spring change (the wall clock skips 02:00-03:00),
    // come back 10 minutes later by the real clock: two hearts, as 600 s always give.
    WallClock::SetZone(FakeTimeZone::CentralEurope());
    const std::int64_t springChange = 1'711'846'800;  // 2024-03-31 01:00 UTC
    world.JumpClock(springChange - 300 - ShellTestWorld::kStartUnixSeconds);
    world.Launch(kMenuScene);
    world.backend.engine().Scenes().Unload();
    SaveData::SaveHeartInfo(1);
    SaveData::SaveAppQuitTime(0);
    world.JumpClock(600);
    world.Launch(kMenuScene);
    EXPECT_EQ(Hearts().HeartAmount(), 3);
    ExpectSane("after the spring change");

    // And a countdown that runs across the autumn change counts game seconds, not wall time.
    const std::int64_t autumnChange = 1'729'990'800;  // 2024-10-27 01:00 UTC
    world.backend.engine().Scenes().Unload();
    world.JumpClock(autumnChange - 100 - (springChange + 300));
    world.Launch(kMenuScene);
    int before = Hearts().HeartAmount();
    world.backend.RunFor(Hearts().HeartRechargeInterval + 1.0);
    EXPECT_EQ(Hearts().HeartAmount(), std::min(before + 1, HeartRechargeManager::MAX_HEART));
    ExpectSane("across the autumn change");
}
