/*
 * Connects the game's ad handles to the network installed for the current run. Constructing a
 * handle asks that network for its ad, and a full-screen handle also passes a sink that shares its
 * events. The network reports through the sink, which queues each report for the main thread,
 * where it invokes the matching signal.
 */
#include "services/AdService.h"

#include <atomic>

#include "engine/RunContext.h"
#include "services/MainThread.h"
#include "services/standin/HouseAds.h"

namespace ads {
namespace {
// The run's: a network installed by one run (or test) is gone with it.
struct InstalledNetwork {
    std::unique_ptr<Network> network;
};
std::unique_ptr<Network>& Slot() { return RunContext::Current().Slot<InstalledNetwork>().network; }
// Process-wide, unlike the network slot, so ids keep rising from one run to the next.
std::atomic<std::uint64_t> g_nextAdId{1};
}  // namespace

Network& ActiveNetwork() {
    // An empty slot is filled on first use, so installing null brings the house ads back at the
    // next call.
    if (!Slot()) Slot() = std::make_unique<HouseAds>();
    return *Slot();
}

// The result is null when no network was installed or used before, since this does not create the
// default.
std::unique_ptr<Network> Install(std::unique_ptr<Network> network) {
    std::unique_ptr<Network> previous = std::move(Slot());
    Slot() = std::move(network);
    return previous;
}

void Initialize(const std::string& appId) { ActiveNetwork().Initialize(appId); }

FullScreenSink::FullScreenSink(Sender sender, std::shared_ptr<FullScreenEvents> events)
    : sender_(std::move(sender)), events_(std::move(events)), mainThread_(services::MainThreadQueue()) {}

template <class Deliver>
void FullScreenSink::Post(Deliver deliver) {
    // The copies keep the subscribers and the sender alive until the main thread has run them.
    mainThread_.Post([events = events_, sender = sender_, deliver] { deliver(*events, sender); });
}

void FullScreenSink::Loaded() {
    Post([](FullScreenEvents& e, const Sender& s) { e.loaded.Invoke(s); });
}
void FullScreenSink::FailedToLoad(const std::string& message) {
    // The message is captured by value because the caller's string may be gone when the main
    // thread runs this.
    Post([message](FullScreenEvents& e, const Sender& s) { e.failedToLoad.Invoke(s, message); });
}
void FullScreenSink::Opening() {
    Post([](FullScreenEvents& e, const Sender& s) { e.opening.Invoke(s); });
}
void FullScreenSink::FailedToShow(const std::string& message) {
    Post([message](FullScreenEvents& e, const Sender& s) { e.failedToShow.Invoke(s, message); });
}
void FullScreenSink::EarnedReward(const Reward& reward) {
    Post([reward](FullScreenEvents& e, const Sender& s) { e.earnedReward.Invoke(s, reward); });
}
void FullScreenSink::Closed() {
    Post([](FullScreenEvents& e, const Sender& s) { e.closed.Invoke(s); });
}

Banner::Banner(const std::string& unitId, Size size, Position position)
    : ad_(ActiveNetwork().CreateBanner(unitId, size, position)) {}

// The sink is built from sender_ and events_, so both must stay declared before ad_ in the class.
FullScreenAd::FullScreenAd(Format format, const std::string& unitId)
    : sender_{g_nextAdId++, format, unitId},
      events_(std::make_shared<FullScreenEvents>()),
      ad_(ActiveNetwork().CreateFullScreen(std::make_shared<FullScreenSink>(sender_, events_))) {}

}  // namespace ads
