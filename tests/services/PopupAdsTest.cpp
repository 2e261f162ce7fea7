// The interstitial between games, through the real Game scene: the pace of the popup-ad
// requests, and the one way back to the shell (AfterAd) for every way a shown ad can end.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "common/GameConfig.h"
#include "services/FakeAdNetwork.h"
#include "services/ServicesWorld.h"
#include "support/LogCapture.h"

namespace {

class PopupAdsTest : public ::testing::Test {
public:
    void SetUp() override {
        network = FakeAdNetwork::Install();
        world = std::make_unique<ServicesWorld>();
        world->Launch(kGameScene);
    }
    void TearDown() override {
        world.reset();
        ads::Install(nullptr);
    }

    std::shared_ptr<FakeAdNetwork::Ad> Interstitial() { return network->Latest(ads::Format::Interstitial); }
    // A replay choice on the game-over panel: the popup-ad request, then (when no ad holds it
    // back) the reloaded scene.
    void Replay() { world->Shell().ReplayAfterAD(); }
    void AwaitReloadedScene() { ASSERT_TRUE(world->WaitForScene(kGameScene)); }

    LogCapture log;
    std::shared_ptr<FakeAdNetwork::State> network;
    std::unique_ptr<ServicesWorld> world;
};

TEST_F(PopupAdsTest, InterstitialsShowOnTheFifthRequestAtTheEarliestWhenOneIsLoaded) {
    struct Step {
        bool loaded;  // an interstitial is loaded when the request comes
        bool shows;
        int countAfter;
    };
    const std::vector<Step> steps = {
        {true, false, 1}, {true, false, 2}, {true, false, 3}, {true, false, 4},  // the first four never show
        {true, true, 0},                                                        // the fifth does
        {true, false, 1}, {true, false, 2}, {true, false, 3}, {true, false, 4},  // the count restarted
        {false, false, 5}, {false, false, 6}, {false, false, 7},                // due, but none loaded
        {true, true, 0},                                                        // the first loaded one shows
    };
    int shownBefore = 0;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE("request " + std::to_string(i + 1));
        auto ad = Interstitial();
        ASSERT_TRUE(ad);
        ad->loaded = steps[i].loaded;
        Replay();
        EXPECT_EQ(MyAD::showInterstitialAd, steps[i].countAfter);
        EXPECT_EQ(ad->shows, steps[i].shows ? 1 : 0);
        EXPECT_EQ(network->banners[0]->visible, !steps[i].shows);
        // Not shown: AfterAd ran once before the request returned.
        EXPECT_EQ(world->FadeSteps(), steps[i].shows ? 0 : 1);
        if (steps[i].shows) {
            ad->sink->Closed();
            EXPECT_EQ(world->AwaitAfterAd(1), 1);
            ++shownBefore;
        }
        AwaitReloadedScene();
    }
    EXPECT_EQ(shownBefore, 2);
    EXPECT_EQ(log.Count("RequestPopupAds" + std::string(109, '=') + "start"), steps.size());
    EXPECT_EQ(log.Count("RequestPopupAds" + std::string(109, '=') + "end"), steps.size());
    EXPECT_EQ(log.Count("interstitialAd.IsLoaded () = False"), 3u);
    EXPECT_EQ(log.Count("interstitialAd.IsLoaded ()"), 2u);
    EXPECT_EQ(log.Count("showInterstitialAd = 7"), 1u);
}

// However a shown interstitial ends, the shell hears of it exactly once; the banner comes back
// and a fresh interstitial starts loading.
TEST_F(PopupAdsTest, AShownInterstitialReturnsToTheShellOnceOnEveryEnding) {
    struct Case {
        const char* ending;
        std::function<void(FakeAdNetwork::Ad&)> raise;  // what the network does after the show
        double returnsAfter;                            // seconds, roughly, until AfterAd
        bool lateClose;                                 // a closed event comes after the time-out
    };
    const std::vector<Case> cases = {
        {"opened and closed", [](FakeAdNetwork::Ad& ad) { ad.sink->Opening(); ad.sink->Closed(); }, 0, false},
        {"failed to show", [](FakeAdNetwork::Ad& ad) { ad.sink->FailedToShow("internal error"); }, 0, false},
        {"never opens", [](FakeAdNetwork::Ad&) {}, MyAD::INTERSTITIAL_OPEN_TIMEOUT, true},
        {"opens, never closes", [](FakeAdNetwork::Ad& ad) { ad.sink->Opening(); }, MyAD::INTERSTITIAL_CLOSE_TIMEOUT, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ending);
        MyAD::showInterstitialAd = 4;
        auto ad = Interstitial();
        ad->loaded = true;
        const int interstitialsBefore = network->Count(ads::Format::Interstitial);
        const double shownAt = world->backend.engine().GameTime();
        Replay();
        ASSERT_EQ(ad->shows, 1);
        c.raise(*ad);

        EXPECT_EQ(world->AwaitAfterAd(c.returnsAfter + 1), 1);
        const double waited = world->backend.engine().GameTime() - shownAt;
        EXPECT_GE(waited, c.returnsAfter);
        EXPECT_LT(waited, c.returnsAfter + 0.5);
        EXPECT_TRUE(network->banners[0]->visible);
        EXPECT_TRUE(ad->released);
        ASSERT_EQ(network->Count(ads::Format::Interstitial), interstitialsBefore + 1);
        EXPECT_EQ(Interstitial()->loads.at(0).extras, (std::map<std::string, std::string>{{"max_ad_content_rating", "G"}}));
        AwaitReloadedScene();

        if (c.lateClose) {
            ad->sink->Closed();
            world->backend.RunFor(1);
            EXPECT_FALSE(world->Shown("Fader")) << "a late close must not leave the game again";
            EXPECT_EQ(network->Count(ads::Format::Interstitial), interstitialsBefore + 1);
        }
    }
}

// The back key while the interstitial is up takes the player to the Menu through a request of
// its own; the close that follows belongs to a scene that has gone.
TEST_F(PopupAdsTest, AClosedEventAfterItsSceneHasGoneReachesOnlyTheRunsState) {
    MyAD::showInterstitialAd = 4;
    auto ad = Interstitial();
    ad->loaded = true;
    Replay();
    ASSERT_EQ(ad->shows, 1);
    world->Key(Key::Escape);
    ASSERT_TRUE(world->WaitForScene(kMenuScene));
    EXPECT_EQ(MyAD::showInterstitialAd, 1);

    ad->sink->Closed();
    world->backend.Frame();
    EXPECT_EQ(world->FadeSteps(), 0) << "the Menu's shell has no exit to take";
    world->backend.RunFor(1);
    EXPECT_EQ(world->ActiveName(), kMenuScene);
    EXPECT_FALSE(world->Shown("Fader"));
    EXPECT_TRUE(network->banners[0]->visible);
    EXPECT_FALSE(Interstitial()->released);
    EXPECT_EQ(network->Count(ads::Format::Interstitial), 2);
}

TEST_F(PopupAdsTest, SetUpOnceARunWithTheContentRatingOnBannerAndInterstitialOnly) {
    world->Shell().LoadScene(kMenuScene);
    ASSERT_TRUE(world->WaitForScene(kMenuScene));

    EXPECT_EQ(network->initializedWith, std::vector<std::string>{GameConfig::ADMOB_APP_ID});
    ASSERT_EQ(network->banners.size(), 1u);
    const auto& banner = *network->banners[0];
    EXPECT_EQ(banner.unitId, GameConfig::ADMOB_BANNER_ID);
    EXPECT_EQ(banner.size.width, 320);
    EXPECT_EQ(banner.size.height, 50);
    EXPECT_EQ(banner.position, ads::Position::Bottom);
    const std::map<std::string, std::string> rated{{"max_ad_content_rating", "G"}};
    ASSERT_EQ(banner.loads.size(), 1u);
    EXPECT_EQ(banner.loads[0].extras, rated);

    ASSERT_EQ(network->ads.size(), 2u);
    for (const auto& ad : network->ads) {
        const bool rewarded = ad->format() == ads::Format::Rewarded;
        SCOPED_TRACE(rewarded ? "rewarded" : "interstitial");
        EXPECT_EQ(ad->sink->sender().unitId, rewarded ? GameConfig::ADMOB_REWARD_ID : GameConfig::ADMOB_INTERSTITIAL_ID);
        ASSERT_EQ(ad->loads.size(), 1u);
        const std::map<std::string, std::string> none;
        EXPECT_EQ(ad->loads[0].extras, rewarded ? none : rated);
    }
}

}  // namespace
