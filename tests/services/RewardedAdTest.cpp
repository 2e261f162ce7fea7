// The rewarded ad, watched from the item popup of the real Game scene on the house ads: the
// reward lands on its earned event however the ad ends, and failures are only logged.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "engine/Log.h"
#include "hearts_items/ItemManager.h"
#include "services/ServicesWorld.h"
#include "services/standin/HouseAds.h"
#include "support/LogCapture.h"

namespace {
// Each case launches the game scene with no items left, opens the item popup, asks for a rewarded
// ad and then checks the item count, the sounds and the log. The installed ad network serves all
// cases of a test, so its list of loads keeps growing and is compared with a count taken just
// before the press. MyAD also keeps state beyond a world, so each case calls MyAD::ForgetRun
// before launching. Log lines are cleared at the end of a case, because the next one expects exact
// counts.
const std::string kRewardLine = "------------------HandleRewardedAdRewarded event received for Mix";

class RewardedAdTest : public ::testing::Test {
public:
    void SetUp() override {
        ads::Install(std::make_unique<HouseAds>());
        // OpenPopupWithNoItems runs for 0.3 s, so a longer latency here would leave the ads
        // unloaded when a test presses the control.
        house().script.rewarded.latency = house().script.interstitial.latency = house().script.banner.latency = 0.2;
        house().script.rewardCountdown = 3;
    }
    void TearDown() override {
        // The scene goes before the ad network it uses.
        world.reset();
        ads::Install(nullptr);
    }
    HouseAds& house() { return HouseAds::Use(); }

    // In a game with no shuffles left, the popup open and the ads loaded.
    void OpenPopupWithNoItems() {
        world = std::make_unique<ServicesWorld>();
        world->Launch(kGameScene);
        // The scene has already read its items by now, so LoadItemsInfo must run again for the
        // zero to take effect. Only with no items left does the shuffle button lead to the popup
        // here.
        Preferences::Active().SetInt("Mix", 0);
        world->Shell().LoadItemsInfo();
        world->Press("ShuffleButton");
        ASSERT_TRUE(GameManager::bPopup);
        world->backend.RunFor(0.3);
    }
    int Items() { return world->Object("MixItem").Find<ItemManager>()->itemAmount; }
    int RewardedLoads() {
        int n = 0;
        // The comparison adds 1 for a rewarded load and 0 for another kind.
        for (auto& load : house().stats().loads) n += load.kind == "rewarded";
        return n;
    }

    LogCapture log;
    std::unique_ptr<ServicesWorld> world;
};

TEST_F(RewardedAdTest, TheRewardIsGrantedOnItsEventWhetherOrNotTheAdWasDismissed) {
    struct Case {
        const char* ending;
        bool rewardAfterClosed;
        bool skip;  // the player leaves during the countdown
        int itemsAfter;
    };
    const std::vector<Case> cases = {
        {"watched, then closed", false, false, 2},
        {"reward event after the closed event", true, false, 2},
        {"skipped during the countdown", false, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ending);
        MyAD::ForgetRun();
        house().script.rewardAfterClosed = c.rewardAfterClosed;
        OpenPopupWithNoItems();
        ASSERT_EQ(Items(), 0);
        const int loadsBefore = RewardedLoads();
        // The count as the reward's line is written: the items come first.
        int itemsAtRewardLine = -1;
        // SetSink hands back the sink it replaces, so installing an empty one first is a way to
        // get hold of the current sink. The new sink needs it to pass each line on to the log
        // capture.
        Log::Sink previous = Log::SetSink(nullptr);
        Log::SetSink([&](LogLevel level, std::string_view text) {
            if (text == kRewardLine) itemsAtRewardLine = Items();
            previous(level, text);
        });

        world->Press("WatchAdButton");
        world->backend.Frame();
        ASSERT_EQ(house().Showing(), "rewarded");
        // During the countdown the player can only skip; the close button is not there yet.
        EXPECT_TRUE(world->Shown("HouseAdSkipButton"));
        EXPECT_FALSE(world->Shown("HouseAdCloseButton"));
        if (c.skip) {
            world->Press("HouseAdSkipButton");
        } else {
            // Just past the 3 s countdown set in SetUp, so the ad can be closed.
            world->backend.RunFor(3.2);
            // When the reward is scripted to follow the close, the count must still be 0 here and
            // reaches 2 only after the button below is pressed.
            EXPECT_EQ(Items(), c.rewardAfterClosed ? 0 : 2) << "granted on the earned event, before any close";
            world->Press("HouseAdCloseButton");
        }
        world->backend.RunFor(0.1);
        // The temporary sink refers to local variables of this pass, so it must be gone before
        // they are.
        Log::SetSink(previous);

        EXPECT_EQ(house().Showing(), "");
        EXPECT_EQ(Items(), c.itemsAfter);
        // The reward is stored as well as shown, so it outlasts the scene.
        EXPECT_EQ(Preferences::Active().GetInt("Mix"), c.itemsAfter);
        EXPECT_EQ(world->backend.audio.CountOf("buy_successed"), c.itemsAfter ? 1u : 0u);
        EXPECT_EQ(itemsAtRewardLine, c.itemsAfter ? 2 : -1);
        EXPECT_EQ(log.Count("HandleRewardedAdClosed event received"), 1u);
        EXPECT_EQ(RewardedLoads(), loadsBefore + 1) << "the next rewarded ad is asked for at the close";
        EXPECT_TRUE(GameManager::bPopup) << "the popup stays until the player closes it";
        log.lines.clear();
        world.reset();
    }
}

TEST_F(RewardedAdTest, WithoutALoadedAdTheControlOnlyClicksAndFailuresAreOnlyLogged) {
    struct Case {
        const char* failure;
        std::function<void(HouseAdScript&)> script;
        std::string line;
    };
    const std::vector<Case> cases = {
        {"no fill", [](HouseAdScript& s) { s.rewarded.fill = HouseAdScript::Fill::NoFill; },
         "HandleRewardedAdFailedToLoad event received with message: No fill"},
        {"load error", [](HouseAdScript& s) { s.rewarded.fill = HouseAdScript::Fill::LoadError; },
         "HandleRewardedAdFailedToLoad event received with message: Network error: the house ad server did not answer"},
        {"fails to show", [](HouseAdScript& s) { s.rewarded.failToShow = true; },
         "HandleRewardedAdFailedToShow event received with message: The house ad could not be shown"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failure);
        MyAD::ForgetRun();
        // Clears the previous case's failure along with the values from SetUp, so the rewarded
        // latency has to be set again before the case adds its own failure.
        house().script = {};
        house().script.rewarded.latency = 0.2;
        c.script(house().script);
        OpenPopupWithNoItems();
        const auto clicks = world->backend.audio.CountOf("button");
        // Taken after the popup's 0.3 s, when a load that fails has already failed. In the first
        // two cases the press therefore finds no ad, while in the third the ad is loaded and fails
        // only when shown.
        const int loadsBefore = RewardedLoads();

        world->Press("WatchAdButton");
        // Five times the load latency, long enough for a repeated request to show up in the count.
        world->backend.RunFor(1);
        EXPECT_EQ(world->backend.audio.CountOf("button"), clicks + 1);
        EXPECT_EQ(house().Showing(), "");
        EXPECT_EQ(log.Count(c.line), 1u);
        EXPECT_EQ(Items(), 0);
        EXPECT_EQ(RewardedLoads(), loadsBefore) << "a failed ad is not asked for again";
        // Failures may be logged at other levels, but a line at Error level fails the test and is
        // printed with it.
        for (auto& [level, text] : log.lines) EXPECT_NE(level, LogLevel::Error) << text;
        log.lines.clear();
        world.reset();
    }
}

}  // namespace
