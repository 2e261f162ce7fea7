/*
 * Records what the game asks of its ad network in a State that the test holds as well. Install
 * puts a new fake in place and hands that State back. Banner and FullScreen are thin handles owned
 * by the caller, and each shares its record with the State, so a record outlives its handle.
 * Nothing here raises an event on the sink: the test sets loaded and raises events itself.
 */
#pragma once
// An ad network that does nothing by itself: the test decides when an ad is loaded and raises
// its events through the ad's sink, as a native SDK would.
#include <memory>
#include <string>
#include <vector>

#include "services/AdService.h"

class FakeAdNetwork : public ads::Network {
public:
    struct Ad {
        // Kept so the test can raise events; it also knows the ad's format.
        std::shared_ptr<ads::FullScreenSink> sink;
        std::vector<ads::Request> loads;
        bool loaded = false;
        int shows = 0;
        // Set when the game destroys its handle; the record stays in the list.
        bool released = false;
        ads::Format format() const { return sink->sender().format; }
    };
    struct BannerAd {
        std::string unitId;
        ads::Size size;
        ads::Position position;
        std::vector<ads::Request> loads;
        bool visible = true;
    };
    struct State {
        std::vector<std::string> initializedWith;
        std::vector<std::shared_ptr<BannerAd>> banners;
        std::vector<std::shared_ptr<Ad>> ads;
        // Interstitials still held by the game, newest last.
        std::shared_ptr<Ad> Latest(ads::Format format) const {
            // Walks back from the newest and skips released ads, so when one ad has replaced
            // another the replacement is found.
            for (auto it = ads.rbegin(); it != ads.rend(); ++it)
                if ((*it)->format() == format && !(*it)->released) return *it;
            return nullptr;
        }
        // Counts released ads too, unlike Latest.
        int Count(ads::Format format) const {
            int n = 0;
            for (auto& ad : ads) n += ad->format() == format;
            return n;
        }
    };

    explicit FakeAdNetwork(std::shared_ptr<State> state) : state_(std::move(state)) {}

    void Initialize(const std::string& appId) override { state_->initializedWith.push_back(appId); }

    std::unique_ptr<ads::NetworkBanner> CreateBanner(const std::string& unitId, ads::Size size, ads::Position position) override {
        auto banner = std::make_shared<BannerAd>(BannerAd{unitId, size, position, {}, true});
        // The same record goes to the State and to the handle, so what the handle changes shows in
        // the test.
        state_->banners.push_back(banner);
        return std::make_unique<Banner>(banner);
    }
    std::unique_ptr<ads::NetworkFullScreenAd> CreateFullScreen(std::shared_ptr<ads::FullScreenSink> sink) override {
        auto ad = std::make_shared<Ad>();
        ad->sink = std::move(sink);
        state_->ads.push_back(ad);
        return std::make_unique<FullScreen>(ad);
    }

    // Installs a fake and returns what it records; the previous network is dropped.
    static std::shared_ptr<State> Install() {
        auto state = std::make_shared<State>();
        ads::Install(std::make_unique<FakeAdNetwork>(state));
        return state;
    }

private:
    struct Banner : ads::NetworkBanner {
        explicit Banner(std::shared_ptr<BannerAd> b) : banner(std::move(b)) {}
        void Load(const ads::Request& request) override { banner->loads.push_back(request); }
        void Show() override { banner->visible = true; }
        void Hide() override { banner->visible = false; }
        std::shared_ptr<BannerAd> banner;
    };
    struct FullScreen : ads::NetworkFullScreenAd {
        explicit FullScreen(std::shared_ptr<Ad> a) : ad(std::move(a)) {}
        ~FullScreen() override { ad->released = true; }
        void Load(const ads::Request& request) override { ad->loads.push_back(request); }
        bool IsLoaded() const override { return ad->loaded; }
        void Show() override {
            ++ad->shows;
            // Showing uses up the ad: IsLoaded is false until the test sets loaded again.
            ad->loaded = false;
        }
        std::shared_ptr<Ad> ad;
    };
    std::shared_ptr<State> state_;
};
