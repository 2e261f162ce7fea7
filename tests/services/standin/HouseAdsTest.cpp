// The house ads that stand in for the ad network, through the real scenes: the banner band
// at the bottom of every scene, and an interstitial with its delayed close control.
#include <gtest/gtest.h>

#include "engine/ui/LayoutRect.h"
#include "services/ServicesWorld.h"
#include "services/standin/HouseAds.h"

namespace {

class HouseAdsTest : public ::testing::Test {
public:
    void SetUp() override {
        ads::Install(std::make_unique<HouseAds>());
        HouseAds& house = HouseAds::Use();
        house.script.banner.latency = house.script.interstitial.latency = house.script.rewarded.latency = 0.5;
        world = std::make_unique<ServicesWorld>();
    }
    void TearDown() override {
        world.reset();
        ads::Install(nullptr);
    }
    // A game whose replay, on the fifth ad opportunity, puts up an interstitial (loaded by
    // then); the frame after the replay has it on screen.
    HouseAds& ReplayIntoAnInterstitial() {
        world->Launch(kGameScene);
        world->backend.RunFor(0.6);
        MyAD::showInterstitialAd = 4;
        world->Shell().ReplayAfterAD();
        world->backend.Frame();
        return HouseAds::Use();
    }
    std::unique_ptr<ServicesWorld> world;
};

TEST_F(HouseAdsTest, TheBannerAppearsAfterItsLoadAtTheBottomOfEveryScene) {
    HouseAds::Use().script.banner.latency = 2;
    world->Launch(kMenuScene);
    EXPECT_FALSE(world->Find("HouseAdBanner")) << "not before its load has answered";
    world->backend.RunFor(2);
    ASSERT_TRUE(world->Find("HouseAdBanner"));
    const SceneObject& band = world->Object("HouseAdBanner");
    const float bottom = band.WorldPosition().y - band.Find<LayoutRect>()->size.y / 2;
    EXPECT_NEAR(world->backend.engine().CanvasToScreen({0, bottom}).y, 0.0f, 0.5f) << "on the screen's bottom edge";
    EXPECT_NEAR(band.Find<LayoutRect>()->size.x / band.Find<LayoutRect>()->size.y, 320.0f / 50.0f, 0.01f);

    world->Press("PlayButton");
    ASSERT_TRUE(world->WaitForScene(kGameScene));
    EXPECT_TRUE(world->Shown("HouseAdBanner"));
    EXPECT_EQ(HouseAds::Use().stats().initializations, 1);
}

TEST_F(HouseAdsTest, AnInterstitialCoversTheGameAndIsClosedByItsControlOnceItAppears) {
    HouseAds& house = ReplayIntoAnInterstitial();
    EXPECT_EQ(house.Showing(), "interstitial");
    EXPECT_EQ(house.stats().interstitialsShown, 1);
    EXPECT_TRUE(world->Shown("HouseAdInterstitial"));
    EXPECT_FALSE(world->Find("HouseAdBanner"));
    EXPECT_FALSE(world->Shown("HouseAdCloseButton"));
    EXPECT_FALSE(house.Close());

    world->backend.RunFor(house.script.closeControlAfter);
    ASSERT_TRUE(world->Shown("HouseAdCloseButton"));
    EXPECT_EQ(world->FadeSteps(), 0) << "the game waits for the ad";
    world->Press("HouseAdCloseButton");
    EXPECT_EQ(house.Showing(), "");
    EXPECT_GT(world->FadeSteps(), 0);
    ASSERT_TRUE(world->WaitForScene(kGameScene));
    world->backend.RunFor(0.6);
    EXPECT_TRUE(world->Shown("HouseAdBanner"));
}

}  // namespace

namespace {
// The back key while a screen stands over the game goes to that screen, as on a phone.
TEST_F(HouseAdsTest, TheBackKeyGoesToAShownInterstitialNotToTheGame) {
    HouseAds& house = ReplayIntoAnInterstitial();
    ASSERT_EQ(house.Showing(), "interstitial");

    world->Key(Key::Escape);
    world->backend.Frame();
    EXPECT_EQ(house.Showing(), "interstitial") << "no close control yet: the key does nothing";
    EXPECT_EQ(world->FadeSteps(), 0) << "and does not reach the game's back key";

    world->backend.RunFor(house.script.closeControlAfter);
    world->backend.KeyUp(Key::Escape);
    world->backend.KeyUp(Key::Backspace);
    world->backend.Frame();
    EXPECT_EQ(house.Showing(), "");
    world->backend.Frame();  // the ad's closed event reaches the game at the next frame
    EXPECT_GT(world->FadeSteps(), 0) << "closing the ad carries on with the replay";
    ASSERT_TRUE(world->WaitForScene(kGameScene)) << "the replay, not the menu of a back key";
}
}  // namespace
