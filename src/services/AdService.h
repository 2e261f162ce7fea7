#pragma once
// The game's side of an advertising SDK: a banner, and single-use interstitial and rewarded
// ads, each made for an ad-unit identifier. An ad network (a native adapter, or the house ads
// of the local stand-in) implements Network; the game holds Banner and FullScreenAd handles.
//
// A network reports what happens to a full-screen ad through its FullScreenSink, from any
// thread. Every report is queued on the engine and reaches the ad's subscribers on the main
// thread at the start of the next frame, also after the handle has been released (a reward
// may arrive after its ad was dismissed and replaced).
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/TaskQueue.h"

namespace ads {

struct Request {
    std::map<std::string, std::string> extras;
    Request& AddExtra(const std::string& key, const std::string& value) {
        extras[key] = value;
        return *this;
    }
};

struct Size {
    int width = 320;
    int height = 50;
    static constexpr Size StandardBanner() { return {320, 50}; }
};

enum class Position { Bottom, Top };
enum class Format { Interstitial, Rewarded };

struct Reward {
    std::string type;
    double amount = 0;
};

// Which ad an event is about; ids are unique for the run.
struct Sender {
    std::uint64_t id = 0;
    Format format = Format::Interstitial;
    std::string unitId;
};

// Subscribers called in the order they were added.
template <class... Args>
class Signal {
public:
    void Add(std::function<void(Args...)> listener) { listeners_.push_back(std::move(listener)); }
    std::size_t Count() const { return listeners_.size(); }
    void Invoke(Args... args) const {
        auto listeners = listeners_;  // a listener may replace the ad that raised the event
        for (auto& listener : listeners)
            if (listener) listener(args...);
    }

private:
    std::vector<std::function<void(Args...)>> listeners_;
};

struct FullScreenEvents {
    Signal<const Sender&> loaded;
    Signal<const Sender&, const std::string&> failedToLoad;
    Signal<const Sender&> opening;
    Signal<const Sender&, const std::string&> failedToShow;
    Signal<const Sender&, const Reward&> earnedReward;
    Signal<const Sender&> closed;
};

// A network's way back to the game for one full-screen ad. Thread-safe.
class FullScreenSink {
public:
    // Made on the main thread, where it takes its way back to it.
    FullScreenSink(Sender sender, std::shared_ptr<FullScreenEvents> events);
    const Sender& sender() const { return sender_; }

    void Loaded();
    void FailedToLoad(const std::string& message);
    void Opening();
    void FailedToShow(const std::string& message);
    void EarnedReward(const Reward& reward);
    void Closed();

private:
    template <class Deliver>
    void Post(Deliver deliver);
    const Sender sender_;
    const std::shared_ptr<FullScreenEvents> events_;
    const MainThreadHandle mainThread_;
};

// What an ad network provides. Calls come from the main thread.
class NetworkBanner {
public:
    virtual ~NetworkBanner() = default;
    virtual void Load(const Request& request) = 0;
    // A loaded banner is on screen until hidden.
    virtual void Show() = 0;
    virtual void Hide() = 0;
};

class NetworkFullScreenAd {
public:
    virtual ~NetworkFullScreenAd() = default;  // the ad is released: never shown again
    virtual void Load(const Request& request) = 0;
    virtual bool IsLoaded() const = 0;
    virtual void Show() = 0;
};

class Network {
public:
    virtual ~Network() = default;
    virtual void Initialize(const std::string& appId) = 0;
    virtual std::unique_ptr<NetworkBanner> CreateBanner(const std::string& unitId, Size size, Position position) = 0;
    virtual std::unique_ptr<NetworkFullScreenAd> CreateFullScreen(std::shared_ptr<FullScreenSink> sink) = 0;
};

// The network in use: the house ads of the local stand-in unless another was installed.
Network& ActiveNetwork();
// Returns the previous one.
std::unique_ptr<Network> Install(std::unique_ptr<Network> network);

void Initialize(const std::string& appId);

class Banner {
public:
    Banner(const std::string& unitId, Size size, Position position);
    void Load(const Request& request) { ad_->Load(request); }
    void Show() { ad_->Show(); }
    void Hide() { ad_->Hide(); }

private:
    std::unique_ptr<NetworkBanner> ad_;
};

// One ad, shown at most once. Releasing the handle releases the network's ad.
class FullScreenAd {
public:
    FullScreenAd(Format format, const std::string& unitId);
    FullScreenAd(const FullScreenAd&) = delete;
    FullScreenAd& operator=(const FullScreenAd&) = delete;

    FullScreenEvents& events() { return *events_; }
    const Sender& sender() const { return sender_; }
    void Load(const Request& request) { ad_->Load(request); }
    bool IsLoaded() const { return ad_->IsLoaded(); }
    void Show() { ad_->Show(); }

private:
    Sender sender_;
    std::shared_ptr<FullScreenEvents> events_;
    std::unique_ptr<NetworkFullScreenAd> ad_;
};

class Interstitial : public FullScreenAd {
public:
    explicit Interstitial(const std::string& unitId) : FullScreenAd(Format::Interstitial, unitId) {}
};

class Rewarded : public FullScreenAd {
public:
    explicit Rewarded(const std::string& unitId) : FullScreenAd(Format::Rewarded, unitId) {}
};

}  // namespace ads
