/*
 * Plays an ad network inside the game, drawing banners and full-screen ads itself and answering
 * loads as a script says. Each ad handle owns a state that Core sees only through weak pointers,
 * so releasing the handle ends the ad. Load and Show change the state's phase and wake the ticker;
 * the ticks then deliver load answers, run the countdowns and rebuild views lost with a scene.
 * Results of full-screen ads go to their sink, and a full-screen ad can be shown only after it has
 * loaded, and once.
 */
#include "services/standin/HouseAds.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/BackKey.h"
#include "engine/Engine.h"
#include "engine/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/LayoutRect.h"
#include "engine/ui/TextLabel.h"
#include "services/standin/FrameTicker.h"
#include "services/standin/Overlay.h"

namespace {
// A load goes from Idle through Loading to Loaded or Failed; a full-screen ad goes on to Showing
// and Done. Nothing returns to Idle, so a handle loads once. Banners stop at Loaded or Failed.
enum class Phase { Idle, Loading, Loaded, Failed, Showing, Done };

// Without an engine the time stands at 0.
double Now() { return Engine::Exists() ? Engine::Current().GameTime() : 0.0; }

const char* FailureMessage(HouseAdScript::Fill fill) {
    return fill == HouseAdScript::Fill::NoFill ? "No fill" : "Network error: the house ad server did not answer";
}

struct BannerState {
    std::string unitId;
    ads::Size size;
    ads::Position position = ads::Position::Bottom;
    Phase phase = Phase::Idle;
    // The game time from which a tick may give the load's answer.
    double answerAt = 0;
    // Kept apart from the phase, so a banner hidden before or during its load still loads and is
    // drawn once shown.
    bool visible = true;
    // Empty while the banner is hidden or its scene has gone; a tick builds it again when it
    // should be seen.
    Ref<SceneObject> view;
    // What the view was last placed for: the canvas's size and the safe area's centre and size.
    Engine::LayoutInputs placedFor;
};

struct AdState {
    std::shared_ptr<ads::FullScreenSink> sink;
    Phase phase = Phase::Idle;
    double answerAt = 0;
    double shownAt = 0;
    // Once set it stays set, so a page rebuilt in another scene shows its close control at once.
    // The back key and Close() obey it too.
    bool closeOffered = false;
    bool rewardDue = false;  // the countdown is over
    // Keeps the reward to one: it is raised either at the end of the countdown or after closing,
    // as the script says.
    bool rewardRaised = false;
    Ref<SceneObject> view;

    // Reads the format through the sink, so a state needs its sink before anything asks this.
    bool IsRewarded() const { return sink->sender().format == ads::Format::Rewarded; }
};
}  // namespace

struct HouseAds::Core : std::enable_shared_from_this<Core> {
    explicit Core(const HouseAdScript& s) : script(s), ticker([this] { return Tick(); }) {}

    // Held by reference: a change to the script counts from the next read, also for ads already
    // made. The script must outlive the core.
    const HouseAdScript& script;
    Stats stats;
    FrameTicker ticker;
    // Weak, so that these lists never keep a released ad alive; Tick clears out the expired
    // entries.
    std::vector<std::weak_ptr<BannerState>> banners;
    std::vector<std::weak_ptr<AdState>> ads;

    const HouseAdScript::Placement& PlacementOf(const AdState& ad) const {
        return ad.IsRewarded() ? script.rewarded : script.interstitial;
    }

    bool Tick() {
        // Read once, so that everything in this frame is judged by the same time.
        const double now = Now();
        bool more = false;
        std::erase_if(banners, [](auto& weak) { return weak.expired(); });
        std::erase_if(ads, [](auto& weak) { return weak.expired(); });
        // By index: a tick's callbacks may add banners or ads (which wait for the next frame)
        // and so move the lists, but never take any out.
        for (std::size_t i = 0, n = banners.size(); i < n; ++i)
            if (auto banner = banners[i].lock()) more |= TickBanner(*banner, now);
        for (std::size_t i = 0, n = ads.size(); i < n; ++i)
            if (auto ad = ads[i].lock()) more |= TickAd(ad, now);
        // Comes after the banners' ticks, so a load that failed in this frame gives its band back
        // in the same frame.
        KeepBannerBands();
        return more;
    }

    // The layout leaves the banner's band free from the moment one is asked for (so that
    // nothing moves when it arrives), and takes it back when it fails to load.
    void KeepBannerBands() {
        if (!Engine::Exists()) return;
        float top = 0, bottom = 0;
        for (auto& weak : banners) {
            auto banner = weak.lock();
            // Visibility is not asked here: a hidden banner that is loading or loaded keeps its
            // band, and the layout does not jump when it is shown again.
            if (!banner || (banner->phase != Phase::Loading && banner->phase != Phase::Loaded)) continue;
            float& band = banner->position == ads::Position::Bottom ? bottom : top;
            // Banners at the same edge share one band as high as the tallest, not the sum of their
            // heights.
            band = std::max(band, BannerPixels(*banner).y);
        }
        Engine::Current().SetBannerBand(top, bottom);
    }

    // A phone is about 360 points wide and the banner keeps that share of its width, upright
    // or on its side alike (a standard banner is as many points either way up); an area
    // squatter than a phone's shape keeps the banner to the width of a phone as long as it,
    // so that it stays a strip. In screen pixels.
    static Vec2 BannerPixels(const BannerState& banner) {
        const Vec2 safe = Engine::Current().SafeArea().size;
        // A 1080 by 1920 area gives a phone width of 1080, so a 320 by 50 banner is 960 by 150
        // pixels. A square of 1200 gives 1200 * 9 / 16 = 675, and the same banner is 600 by 93.75.
        const float phoneWidth = std::min(std::min(safe.x, safe.y), std::max(safe.x, safe.y) * 9.0f / 16.0f);
        const float width = phoneWidth * static_cast<float>(banner.size.width) / 360.0f;
        return {width, width * static_cast<float>(banner.size.height) / static_cast<float>(banner.size.width)};
    }

    bool TickBanner(BannerState& banner, double now) {
        if (banner.phase == Phase::Loading) {
            if (now < banner.answerAt) return true;
            banner.phase = script.banner.fill == HouseAdScript::Fill::Filled ? Phase::Loaded : Phase::Failed;
        }
        if (banner.phase != Phase::Loaded) return false;
        if (!banner.visible) {
            overlay::Remove(banner.view);
            // A hidden banner asks for no more frames; SetVisible wakes the ticker again.
            return false;
        }
        if (!banner.view) BuildBanner(banner);  // also after a change of scene
        // The window may have changed its shape (or the layout its band or its scale).
        if (Engine::Current().LayoutInputsNow() != banner.placedFor) PlaceBanner(banner);
        // A banner on show ticks every frame, which is how a lost scene or a resized window is
        // noticed.
        return true;
    }

    // The shared pointer keeps the state alive through the sink's callbacks, even if one of them
    // releases the ad's handle.
    bool TickAd(const std::shared_ptr<AdState>& ad, double now) {
        if (ad->phase == Phase::Loading) {
            if (now < ad->answerAt) return true;
            const HouseAdScript::Fill fill = PlacementOf(*ad).fill;
            if (fill == HouseAdScript::Fill::Filled) {
                // The phase changes before the sink hears of it, so the callback may call Show at
                // once.
                ad->phase = Phase::Loaded;
                ad->sink->Loaded();
            } else {
                ad->phase = Phase::Failed;
                ad->sink->FailedToLoad(FailureMessage(fill));
            }
            // A loaded ad needs no frames while it waits. A Show made inside the callback has
            // woken the ticker itself, so false does not stop it.
            return false;
        }
        if (ad->phase != Phase::Showing) return false;
        if (!ad->view) BuildFullScreen(ad);  // the scene changed under the ad
        // Counted from Show, not from the building of the view, so a change of scene does not
        // restart the countdown.
        const double shownFor = now - ad->shownAt;
        if (ad->IsRewarded()) {
            // rewardDue lets this step run once. With rewardAfterClosed the reward is only noted
            // here, and Dismiss raises it.
            if (!ad->rewardDue && shownFor >= script.rewardCountdown) {
                ad->rewardDue = true;
                if (!script.rewardAfterClosed) RaiseReward(*ad);
                ad->closeOffered = true;
            }
            // Runs on every frame of a rewarded ad, which also fills in a view just rebuilt. The
            // remaining time is held at 0 once the countdown is over.
            SetRewardedView(*ad, std::max(0.0, script.rewardCountdown - shownFor));
        } else if (!ad->closeOffered && shownFor >= script.closeControlAfter) {
            ad->closeOffered = true;
            SetChildActive(ad->view, "HouseAdCloseButton", true);
        }
        return true;
    }

    void RaiseReward(AdState& ad) {
        // Set before the sink is called, so that Dismiss finds the reward already given.
        ad.rewardRaised = true;
        ++stats.rewardsEarned;
        ad.sink->EarnedReward({script.rewardType, script.rewardAmount});
    }

    void Show(const std::shared_ptr<AdState>& ad) {
        // Only a loaded ad can open. The message tells an ad already used from one that is still
        // loading, failed or was never loaded.
        if (ad->phase != Phase::Loaded) {
            ad->sink->FailedToShow(ad->phase == Phase::Showing || ad->phase == Phase::Done ? "The ad has been shown already"
                                                                                          : "The ad is not loaded");
            return;
        }
        ad->phase = Phase::Done;  // single use, whatever happens now
        if (PlacementOf(*ad).failToShow) {
            ad->sink->FailedToShow("The house ad could not be shown");
            return;
        }
        // The script can have an interstitial vanish silently: the sink hears neither an opening
        // nor a failure, and the ad is used up.
        if (!ad->IsRewarded() && script.interstitialNeverOpens) return;
        ad->phase = Phase::Showing;
        // Set before the view is built, since the countdown is measured from it.
        ad->shownAt = Now();
        if (!ad->IsRewarded()) ++stats.interstitialsShown;
        ad->sink->Opening();
        BuildFullScreen(ad);
        // The ticks run the countdown or the wait for the close control. They also try the view
        // again if no root could be made for it now.
        ticker.Wake();
    }

    // The close or skip control, or Close().
    void Dismiss(AdState& ad) {
        // A second press, or a press on an ad that has already ended, does nothing.
        if (ad.phase != Phase::Showing) return;
        // Done comes before the callbacks, so a dismissal made from inside one of them stops at
        // the check above.
        ad.phase = Phase::Done;
        overlay::Remove(ad.view);
        if (ad.IsRewarded()) {
            ad.sink->Closed();
            // Reached with a reward still owed only when the script holds it back until after
            // Closed. An ad skipped during the countdown has no reward due and earns none.
            if (ad.rewardDue && !ad.rewardRaised) RaiseReward(ad);
        } else if (!script.interstitialNeverCloses) {
            ad.sink->Closed();
        }
    }

    // --- Drawing ---

    void BuildBanner(BannerState& banner) {
        SceneObject* root = overlay::CreateRoot("HouseAds");
        // The view stays empty when there is no root, so the next tick tries again.
        if (!root) return;
        SceneObject& band = overlay::Image(*root, "HouseAdBanner", {}, {}, "house_ad_banner", Color{0.95f, 0.85f, 0.3f, 1});
        // Right of the "AD" badge at the banner's left end, light on the dark band.
        overlay::Label(band, "HouseAdBannerText", {}, "Match 3: a new puzzle every day!", 1, Color{1.0f, 0.93f, 0.62f, 1})
            .Add<LayoutRect>();
        // Must be set before PlaceBanner, which finds the band through it.
        banner.view = root;
        PlaceBanner(banner);
    }

    // Against the top or bottom edge of the safe area as the window now has it, in the band
    // the layout leaves free.
    static void PlaceBanner(BannerState& banner) {
        SceneObject* root = banner.view.Get();
        SceneObject* band = root ? overlay::FindBelow(*root, "HouseAdBanner") : nullptr;
        if (!band) return;
        Engine& engine = Engine::Current();
        const ScreenArea safe = engine.SafeArea();
        const Vec2 pixels = BannerPixels(banner);
        // The banner's centre lies half its height inside the edge. For a safe area 1920 high
        // centred at 960 and a banner of 150, that is 960 - 885 = 75 at the bottom and 1845 at the
        // top.
        const float edge = banner.position == ads::Position::Bottom ? safe.centre.y - (safe.size.y - pixels.y) * 0.5f
                                                                    : safe.centre.y + (safe.size.y - pixels.y) * 0.5f;
        const Vec2 centre = engine.ScreenToCanvas({safe.centre.x, edge});
        const float scale = engine.CanvasScale();
        // Screen pixels become canvas units: at a scale of 1.5, 960 by 150 pixels are 640 by 100
        // units.
        const float width = pixels.x / scale, height = pixels.y / scale;
        // Remembers what this placing was based on, so TickBanner leaves the banner alone until
        // one of the inputs changes.
        banner.placedFor = engine.LayoutInputsNow();
        band->localPosition = {centre.x, centre.y, 0};
        if (auto* rect = band->Find<LayoutRect>()) rect->size = {width, height};
        if (SceneObject* text = overlay::FindBelow(*band, "HouseAdBannerText")) {
            // Right of the badge, and clear of the right edge: a longer text is drawn smaller.
            text->localPosition = {width * 0.06f, 0, 0};
            if (auto* label = text->Find<TextLabel>()) label->fontSize = height * 0.3f;
            if (auto* rect = text->Find<LayoutRect>()) rect->size = {width * 0.74f, height};
        }
    }

    // Used by Show and again by TickAd after a scene change, so the page must follow the ad's
    // state and not assume a fresh start.
    void BuildFullScreen(const std::shared_ptr<AdState>& ad) {
        SceneObject* root = overlay::CreateRoot("HouseAds");
        if (!root) return;
        const Vec2 canvas = overlay::CanvasSize();
        const bool rewarded = ad->IsRewarded();
        SceneObject& page = overlay::Image(*root, rewarded ? "HouseAdRewarded" : "HouseAdInterstitial", {}, canvas,
                                           rewarded ? "house_ad_rewarded_backdrop" : "house_ad_interstitial_backdrop",
                                           Color{0.12f, 0.1f, 0.3f, 1}, true);
        overlay::Label(page, "HouseAdTitle", {0, canvas.y * 0.2f, 0}, rewarded ? "Watch to earn 2 Mix" : "Match 3", 96);
        overlay::Label(page, "HouseAdText", {0, 0, 0}, "An ad from the makers of this game", 48);
        // The buttons hold weak pointers, so a page cannot keep its ad or the core alive, and a
        // click after either has gone does nothing.
        std::weak_ptr<AdState> weak = ad;
        std::weak_ptr<Core> self = weak_from_this();
        auto dismiss = [weak, self] {
            auto core = self.lock();
            auto state = weak.lock();
            if (core && state) core->Dismiss(*state);
        };
        // 110 units in from the right and top edges: on a 1080 by 1920 canvas that is (430, 850)
        // from the centre.
        const Vec3 corner{canvas.x * 0.5f - 110, canvas.y * 0.5f - 110, 0};
        Button& close = overlay::ButtonObject(page, "HouseAdCloseButton", corner, {140, 140}, "house_ad_close");
        close.onClick.Add(dismiss);
        // Hidden on a fresh page, but shown at once when the page is rebuilt after the control was
        // offered.
        close.Object().SetActive(ad->closeOffered);
        if (rewarded) {
            overlay::Label(page, "HouseAdCountdown", {0, -canvas.y * 0.2f, 0}, "", 64);
            Button& skip = overlay::ButtonObject(page, "HouseAdSkipButton", {0, -canvas.y * 0.35f, 0}, {520, 120}, "house_ad_skip");
            skip.onClick.Add(dismiss);
            skip.Object().Add<TextLabel>().text = "Skip (no reward)";
            SetRewardedView(*ad, std::max(0.0, script.rewardCountdown - (Now() - ad->shownAt)));
        }
        ad->view = root;
    }

    static void SetChildActive(const Ref<SceneObject>& root, const std::string& name, bool active) {
        if (!root) return;
        if (SceneObject* object = overlay::FindBelow(*root, name)) object->SetActive(active);
    }

    // Rounds up, so 4.2 seconds left reads "Reward in 5 s" and 0 is not shown while time remains.
    // TickAd sets rewardDue and closeOffered in the same tick, so the skip control gives way to
    // the close control in one step.
    static void SetRewardedView(AdState& ad, double remaining) {
        if (!ad.view) return;
        if (SceneObject* countdown = overlay::FindBelow(*ad.view, "HouseAdCountdown"))
            countdown->Find<TextLabel>()->text =
                ad.rewardDue ? "Reward earned" : "Reward in " + std::to_string(static_cast<int>(std::ceil(remaining))) + " s";
        SetChildActive(ad.view, "HouseAdSkipButton", !ad.rewardDue);
        SetChildActive(ad.view, "HouseAdCloseButton", ad.closeOffered);
    }
};

namespace {
class HouseBanner final : public ads::NetworkBanner {
public:
    // The handle holds the state strongly and the core weakly, so it may outlive the network; its
    // calls then no longer reach the core.
    HouseBanner(std::weak_ptr<HouseAds::Core> core, std::shared_ptr<BannerState> state) : core_(std::move(core)), state_(std::move(state)) {}
    ~HouseBanner() override { overlay::Remove(state_->view); }

    void Load(const ads::Request& request) override;
    void Show() override { SetVisible(true); }
    void Hide() override { SetVisible(false); }

private:
    void SetVisible(bool visible) {
        state_->visible = visible;
        // Hiding takes effect at once, while showing waits for the next tick, which builds the
        // view if the banner has loaded.
        if (!visible) overlay::Remove(state_->view);
        if (auto core = core_.lock()) core->ticker.Wake();
    }
    std::weak_ptr<HouseAds::Core> core_;
    std::shared_ptr<BannerState> state_;
};

class HouseFullScreenAd final : public ads::NetworkFullScreenAd {
public:
    HouseFullScreenAd(std::weak_ptr<HouseAds::Core> core, std::shared_ptr<AdState> state) : core_(std::move(core)), state_(std::move(state)) {}
    // Released: it leaves the screen without a word and is never shown again.
    ~HouseFullScreenAd() override {
        // The state can outlive the handle while a tick holds it; Done makes Showing() and the
        // back key pass it over.
        state_->phase = Phase::Done;
        overlay::Remove(state_->view);
    }

    void Load(const ads::Request& request) override;
    bool IsLoaded() const override { return state_->phase == Phase::Loaded; }
    void Show() override {
        if (auto core = core_.lock()) core->Show(state_);
    }

private:
    std::weak_ptr<HouseAds::Core> core_;
    std::shared_ptr<AdState> state_;
};

void HouseBanner::Load(const ads::Request& request) {
    auto core = core_.lock();
    // Only the first Load counts: later calls are neither recorded nor answered.
    if (!core || state_->phase != Phase::Idle) return;
    core->stats.loads.push_back({"banner", state_->unitId, request});
    state_->phase = Phase::Loading;
    // Even with no latency the answer comes from a tick, not from inside this call.
    state_->answerAt = Now() + core->script.banner.latency;
    core->ticker.Wake();
}

void HouseFullScreenAd::Load(const ads::Request& request) {
    auto core = core_.lock();
    // As with banners, one handle makes one request; another ad needs another handle.
    if (!core || state_->phase != Phase::Idle) return;
    const bool rewarded = state_->IsRewarded();
    core->stats.loads.push_back({rewarded ? "rewarded" : "interstitial", state_->sink->sender().unitId, request});
    state_->phase = Phase::Loading;
    state_->answerAt = Now() + core->PlacementOf(*state_).latency;
    core->ticker.Wake();
}
}  // namespace

HouseAds::HouseAds() : core_(std::make_shared<Core>(script)) {
    // A full-screen ad takes the back key while it is up: it closes once it offers its close
    // control, and until then the key does nothing.
    backKeyTaker_ = BackKey::AddTaker([core = std::weak_ptr<Core>(core_)] {
        auto self = core.lock();
        if (!self) return false;
        // Goes through a copy, because Dismiss calls the sink, and a callback that creates an ad
        // would move the list under the loop.
        for (auto& weak : std::vector(self->ads)) {
            auto ad = weak.lock();
            if (!ad || ad->phase != Phase::Showing) continue;
            if (ad->closeOffered) self->Dismiss(*ad);
            return true;
        }
        return false;
    });
}

HouseAds::~HouseAds() { BackKey::RemoveTaker(backKeyTaker_); }

HouseAds& HouseAds::Use() {
    // A house network already installed is kept with its script and stats. Otherwise a new one is
    // installed and then fetched back, as its ownership has been handed over.
    if (auto* house = dynamic_cast<HouseAds*>(&ads::ActiveNetwork())) return *house;
    ads::Install(std::make_unique<HouseAds>());
    return static_cast<HouseAds&>(ads::ActiveNetwork());
}

const HouseAds::Stats& HouseAds::stats() const { return core_->stats; }

// Gives the first showing ad in order of creation, or an empty string. An interstitial the script
// never opens does not count, since it goes straight to Done.
std::string HouseAds::Showing() const {
    for (auto& weak : core_->ads)
        if (auto ad = weak.lock(); ad && ad->phase == Phase::Showing) return ad->IsRewarded() ? "rewarded" : "interstitial";
    return "";
}

bool HouseAds::BannerOnScreen() const {
    // Goes by the view, not the phase: a loaded banner that is hidden or not yet drawn does not
    // count.
    for (auto& weak : core_->banners)
        if (auto banner = weak.lock(); banner && banner->view) return true;
    return false;
}

// Works only where the close control is already offered. During a rewarded countdown it returns
// false and leaves the ad up; it does not act as the skip control.
bool HouseAds::Close() {
    for (auto& weak : std::vector(core_->ads))
        if (auto ad = weak.lock(); ad && ad->phase == Phase::Showing && ad->closeOffered) {
            core_->Dismiss(*ad);
            return true;
        }
    return false;
}

void HouseAds::Initialize(const std::string& appId) {
    core_->stats.appId = appId;
    ++core_->stats.initializations;
}

std::unique_ptr<ads::NetworkBanner> HouseAds::CreateBanner(const std::string& unitId, ads::Size size, ads::Position position) {
    auto state = std::make_shared<BannerState>();
    state->unitId = unitId;
    state->size = size;
    state->position = position;
    core_->banners.push_back(state);
    // The handle takes the lasting ownership of the state; the list above holds it only weakly.
    // Nothing is requested until Load.
    return std::make_unique<HouseBanner>(core_, state);
}

std::unique_ptr<ads::NetworkFullScreenAd> HouseAds::CreateFullScreen(std::shared_ptr<ads::FullScreenSink> sink) {
    auto state = std::make_shared<AdState>();
    // The sink must not be null: the ad's format, unit id and every callback go through it.
    state->sink = std::move(sink);
    core_->ads.push_back(state);
    return std::make_unique<HouseFullScreenAd>(core_, state);
}
