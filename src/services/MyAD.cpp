/*
 * Runs the banner, the interstitial and the rewarded ad from one set of class-wide state. InitAD
 * requests all three; a new interstitial is requested when a shown one is finished with, and a new
 * rewarded ad when one closes. RequestPopupAds either goes straight on to GameManager::AfterAd or
 * records the shown interstitial in awaited, and then a close, a failed show or OnFrame's time
 * limit leads through FinishInterstitial to that same call. The rewarded path keeps no such
 * record: the reward is handed out when it is earned, not when the ad closes.
 */
#include "services/MyAD.h"

#include "common/GameConfig.h"
#include "engine/ClassWide.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "hearts_items/ItemManager.h"
#include "persistence/SaveData.h"
#include "shell/GameManager.h"
#include "shell/SFXManager.h"

namespace {
// The class-wide values a new run starts from (see ClassWide).
[[maybe_unused]] const bool kKept = ClassWide::Keep(MyAD::popupRequestCount) && ClassWide::OnReset(&MyAD::ForgetRun);
}  // namespace

namespace {
const std::string kRequestRule(109, '=');

ads::Request RatedRequest() { return ads::Request{}.AddExtra("max_ad_content_rating", "G"); }
}  // namespace

// The text is more than a label: HandleUserEarnedReward saves the item count under it, so changing
// it would leave counts already saved under the old name behind.
const char* MyAD::NameOf(ItemType type) {
    switch (type) {
        case ItemType::Mix: return "Mix";
    }
    return "";
}

void MyAD::InitAD() {
    if (bInitAds) return;
    ads::Initialize(GameConfig::ADMOB_APP_ID);
    RequestBanner();
    RequestInterstitial();
    RequestReward();
    bInitAds = true;
}

void MyAD::RequestBanner() {
    bannerView = std::make_unique<ads::Banner>(GameConfig::ADMOB_BANNER_ID, ads::Size::StandardBanner(), ads::Position::Bottom);
    bannerView->Load(RatedRequest());
}

void MyAD::RequestInterstitial() {
    interstitialAd = std::make_shared<ads::Interstitial>(GameConfig::ADMOB_INTERSTITIAL_ID);
    interstitialAd->Load(RatedRequest());
    ads::FullScreenEvents& events = interstitialAd->events();
    events.closed.Add(&MyAD::HandleOnAdClosed);
    // Only for the watchdog: an interstitial that fails to show will never close.
    events.opening.Add(&MyAD::HandleInterstitialOpening);
    events.failedToShow.Add(&MyAD::HandleInterstitialFailedToShow);
}

void MyAD::RequestReward() {
    rewardedAd = std::make_shared<ads::Rewarded>(GameConfig::ADMOB_REWARD_ID);
    // The handlers are added before Load, so loaded and failedToLoad are heard however soon they
    // come.
    ads::FullScreenEvents& events = rewardedAd->events();
    events.loaded.Add(&MyAD::HandleRewardedAdLoaded);
    events.failedToLoad.Add(&MyAD::HandleRewardedAdFailedToLoad);
    events.opening.Add(&MyAD::HandleRewardedAdOpening);
    events.failedToShow.Add(&MyAD::HandleRewardedAdFailedToShow);
    events.earnedReward.Add(&MyAD::HandleUserEarnedReward);
    events.closed.Add(&MyAD::HandleRewardedAdClosed);
    rewardedAd->Load(ads::Request{});
}

void MyAD::RequestPopupAds() {
    Log::Info("RequestPopupAds" + kRequestRule + "start");
    ++popupRequestCount;
    // Counted before the test below: starting from 0, the fifth request brings it to 5 and is the
    // first to pass "> 4". If no ad is loaded then, the count keeps growing and the next request
    // that finds one loaded shows it.
    ++showInterstitialAd;
    Log::Info("showInterstitialAd = " + std::to_string(showInterstitialAd));
    // The pointer is null before InitAD and after ForgetRun; such a request counts as not loaded
    // and goes on without an ad.
    auto loaded = [] { return interstitialAd && interstitialAd->IsLoaded(); };
    Log::Info(std::string("interstitialAd.IsLoaded () = ") + (loaded() ? "True" : "False"));
    if (loaded() && showInterstitialAd > 4) {
        Log::Info("interstitialAd.IsLoaded ()");
        showInterstitialAd = 0;
        if (bannerView) bannerView->Hide();
        // Recorded before Show, because the handlers compare the sender's id with awaited.adId: an
        // event raised during Show itself must already find its ad here.
        awaited = {interstitialAd->sender().id, Time::Now(), false, GameManager::Instance()};
        interstitialAd->Show();
    } else {
        GameManager::Instance()->AfterAd();
    }
    Log::Info("RequestPopupAds" + kRequestRule + "end");
}

void MyAD::HandleOnAdClosed(const ads::Sender& sender) {
    // A late close of an interstitial already given up on changes nothing more.
    if (sender.id != awaited.adId) return;
    FinishInterstitial();
}

void MyAD::HandleInterstitialOpening(const ads::Sender& sender) {
    if (sender.id == awaited.adId) awaited.opened = true;
}

void MyAD::HandleInterstitialFailedToShow(const ads::Sender& sender, const std::string& message) {
    if (sender.id != awaited.adId) return;
    Log::Info("Interstitial failed to show: " + message);
    FinishInterstitial();
}

void MyAD::OnFrame() {
    if (!awaited.adId) return;
    const double waited = Time::Now() - awaited.shownAt;
    // Both limits run from the call to Show, not from the opening. An ad that opens 3 after Show
    // is given up on at 30, not at 33; one that has not opened is given up on at 5.
    if (waited >= (awaited.opened ? INTERSTITIAL_CLOSE_TIMEOUT : INTERSTITIAL_OPEN_TIMEOUT)) {
        Log::Warning(awaited.opened ? "The interstitial never closed; the game goes on"
                                    : "The interstitial never opened; the game goes on");
        FinishInterstitial();
    }
}

void MyAD::FinishInterstitial() {
    // Taken out first, since the next line clears the only record of which shell is waiting.
    Ref<GameManager> shell = awaited.shell;
    // Cleared before anything else runs, so a later close or failure of the same ad no longer
    // matches and OnFrame stops timing it. This is what keeps AfterAd to one call per showing.
    awaited = {};
    if (bannerView) bannerView->Show();
    RequestInterstitial();  // the shown one is released and never shown again
    // The exit belongs to the shell that asked; if its scene has gone, the player is elsewhere.
    if (shell) shell->AfterAd();
}

void MyAD::UserChooseToWatchAd() {
    SFXManager::Instance()->PlaySFX(Clip::Button);
    itemType = ItemType::Mix;
    ShowReward();
}

void MyAD::ShowReward() {
    if (rewardedAd && rewardedAd->IsLoaded()) rewardedAd->Show();
}

void MyAD::HandleRewardedAdLoaded(const ads::Sender&) { Log::Info("HandleRewardedAdLoaded event received"); }

void MyAD::HandleRewardedAdFailedToLoad(const ads::Sender&, const std::string& message) {
    Log::Info("HandleRewardedAdFailedToLoad event received with message: " + message);
}

void MyAD::HandleRewardedAdOpening(const ads::Sender&) { Log::Info("HandleRewardedAdOpening event received"); }

void MyAD::HandleRewardedAdFailedToShow(const ads::Sender&, const std::string& message) {
    Log::Info("HandleRewardedAdFailedToShow event received with message: " + message);
}

void MyAD::HandleUserEarnedReward(const ads::Sender&, const ads::Reward&) {
    if (itemType == ItemType::Mix) {
        GameManager* shell = GameManager::Instance();
        // Either step can come up empty, no manager object or no ItemManager on it, and both lead
        // to the store below.
        ItemManager* item = shell->mixItemManager ? shell->mixItemManager->Find<ItemManager>() : nullptr;
        if (item) {
            item->AddItem1_OK();
        } else {
            // No item node in this scene: the reward is still the player's, kept in the store.
            const std::string name = NameOf(ItemType::Mix);
            SaveData::SaveItemInfo(name, SaveData::LoadItemInfo(name, GameConfig::ITEM_INIT_VALUE) + GameConfig::ADD_NUM_OF_RESET_ITEM1);
        }
    }
    Log::Info(std::string("------------------HandleRewardedAdRewarded event received for ") + NameOf(itemType));
}

void MyAD::HandleRewardedAdClosed(const ads::Sender&) {
    Log::Info("HandleRewardedAdClosed event received");
    RequestReward();
}

// With awaited emptied, OnFrame has nothing to time. Clearing bInitAds lets the next InitAD
// request all three ads again; popupRequestCount is not touched here.
void MyAD::ForgetRun() {
    awaited = {};
    bannerView.reset();
    interstitialAd.reset();
    rewardedAd.reset();
    itemType = ItemType::Mix;
    showInterstitialAd = 0;
    bInitAds = false;
}
