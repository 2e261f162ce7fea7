#pragma once
// The game's three ad placements: a banner at the bottom, an interstitial between games at a
// fixed pace, and a rewarded ad that the player watches for Mix items. Everything it owns is
// class-wide: one set of ads and one pacing count for the whole run, kept across scene
// changes and never saved. Its event handlers are class-wide too, so an event that comes in
// after the scene that asked for it has gone reaches only this state and the live managers.
#include <cstdint>
#include <memory>
#include <string>

#include "common/qvfSingleton.h"
#include "engine/SceneObject.h"
#include "services/AdService.h"

class GameManager;

// The shown interstitial that the game waits for, and the shell whose exit it holds back.
struct AwaitedInterstitial {
    std::uint64_t adId = 0;  // 0: none
    double shownAt = 0;
    bool opened = false;
    Ref<GameManager> shell;
};

class MyAD : public qvfSingleton<MyAD> {
public:
    enum class ItemType { Mix = 0 };

    // A shown interstitial that has not opened after this long, or not closed after this long,
    // is given up on and the game goes on.
    static constexpr double INTERSTITIAL_OPEN_TIMEOUT = 5.0;
    static constexpr double INTERSTITIAL_CLOSE_TIMEOUT = 30.0;

    static inline bool bInitAds = false;
    static inline std::unique_ptr<ads::Banner> bannerView;
    static inline std::shared_ptr<ads::Interstitial> interstitialAd;
    static inline std::shared_ptr<ads::Rewarded> rewardedAd;
    static inline ItemType itemType = ItemType::Mix;
    // Popup-ad requests since the last interstitial was shown.
    static inline int showInterstitialAd = 0;
    // Popup requests made in this run, for the soak run's check that each came back once.
    static inline long popupRequestCount = 0;

    void InitAD();
    // Counts the request, shows the interstitial when it is due, and makes sure
    // GameManager::AfterAd runs once for it.
    void RequestPopupAds();
    void UserChooseToWatchAd();
    void ShowReward();

    // Watches over a shown interstitial.
    void OnFrame() override;

    static void HandleRewardedAdLoaded(const ads::Sender& sender);
    static void HandleRewardedAdFailedToLoad(const ads::Sender& sender, const std::string& message);
    static void HandleRewardedAdOpening(const ads::Sender& sender);
    static void HandleRewardedAdFailedToShow(const ads::Sender& sender, const std::string& message);
    static void HandleUserEarnedReward(const ads::Sender& sender, const ads::Reward& reward);
    static void HandleRewardedAdClosed(const ads::Sender& sender);

    // Everything back to the start of a run (the ads released); for a new run in one process.
    static void ForgetRun();

    static const char* NameOf(ItemType type);

private:
    static void RequestBanner();
    static void RequestInterstitial();
    static void RequestReward();
    static void HandleOnAdClosed(const ads::Sender& sender);
    static void HandleInterstitialOpening(const ads::Sender& sender);
    static void HandleInterstitialFailedToShow(const ads::Sender& sender, const std::string& message);
    // The way back from a shown interstitial, whichever way it ends; once per showing.
    static void FinishInterstitial();

    static inline AwaitedInterstitial awaited;
};
