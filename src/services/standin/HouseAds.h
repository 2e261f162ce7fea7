#pragma once
#include <cstdint>
// The local stand-in of the ad network: "house ads" that the game draws itself over the
// active scene. Loads answer after a simulated latency on the engine's clock; what they answer,
// and how a shown ad behaves, follows the script, which tests and the headless game set.
//
// Objects (in the active scene, under the root "HouseAds"):
//   "HouseAdBanner"        the banner band at the bottom, with "HouseAdBannerText"
//   "HouseAdInterstitial"  a full-screen interstitial; "HouseAdCloseButton" appears on it
//                          after script.closeControlAfter seconds
//   "HouseAdRewarded"      a full-screen rewarded ad counting down in "HouseAdCountdown", with
//                          "HouseAdSkipButton" (dismisses without the reward) during the count;
//                          then the reward is raised and "HouseAdCloseButton" offered
// Sprites: "house_ad_banner", "house_ad_interstitial_backdrop", "house_ad_rewarded_backdrop", "house_ad_close",
// "house_ad_skip".
#include <memory>
#include <string>
#include <vector>

#include "engine/BackKey.h"
#include "services/AdService.h"

struct HouseAdScript {
    enum class Fill { Filled, NoFill, LoadError };
    struct Placement {
        Fill fill = Fill::Filled;
        double latency = 1.0;     // seconds from a load to its answer
        bool failToShow = false;  // a loaded ad fails when shown
    };
    Placement banner, interstitial, rewarded;

    bool interstitialNeverOpens = false;   // shown, it neither opens nor fails: nothing at all
    bool interstitialNeverCloses = false;  // its close control dismisses it without the closed event
    double closeControlAfter = 3.0;        // seconds before the interstitial can be closed
    double rewardCountdown = 5.0;          // seconds of the rewarded ad before its reward
    bool rewardAfterClosed = false;        // the reward event follows the closed event, as on some networks
    double rewardAmount = 2;
    std::string rewardType = "Mix";
};

class HouseAds : public ads::Network {
public:
    struct Stats {
        std::string appId;  // as initialised; empty before
        int initializations = 0;
        int interstitialsShown = 0;  // opened on screen
        int rewardsEarned = 0;       // reward events raised
        struct Load {
            std::string kind;  // "banner", "interstitial", "rewarded"
            std::string unitId;
            ads::Request request;
        };
        std::vector<Load> loads;
    };

    HouseAds();
    ~HouseAds() override;

    // The house ads in use: the active network when it is one, else a new one installed.
    static HouseAds& Use();

    HouseAdScript script;
    const Stats& stats() const;

    // What is on screen: "" when nothing, else "interstitial" or "rewarded".
    std::string Showing() const;
    bool BannerOnScreen() const;
    // Taps the shown ad's close control; false when none is offered now.
    bool Close();

    void Initialize(const std::string& appId) override;
    std::unique_ptr<ads::NetworkBanner> CreateBanner(const std::string& unitId, ads::Size size, ads::Position position) override;
    std::unique_ptr<ads::NetworkFullScreenAd> CreateFullScreen(std::shared_ptr<ads::FullScreenSink> sink) override;

    struct Core;

private:
    std::shared_ptr<Core> core_;
    BackKey::Registration backKeyTaker_;  // the shown ad takes the back key, as on a phone
};
