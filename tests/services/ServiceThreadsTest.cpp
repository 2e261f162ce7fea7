// Service SDKs answer on threads of their own; whatever they report reaches the game on the
// main thread, at the start of the next frame.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "backends/headless/HeadlessBackend.h"
#include "services/FakeAdNetwork.h"
#include "services/GamesService.h"
#include "services/MainThread.h"

namespace {

TEST(ServiceThreads, AdEventsFromAnotherThreadRunOnTheMainThreadAlsoAfterTheAdIsReleased) {
    HeadlessBackend backend;
    auto network = FakeAdNetwork::Install();
    auto ad = std::make_shared<ads::Rewarded>("unit");
    std::vector<std::string> seen;
    std::vector<std::thread::id> threads;
    ad->events().closed.Add([&](const ads::Sender&) {
        seen.push_back("closed");
        threads.push_back(std::this_thread::get_id());
    });
    ad->events().earnedReward.Add([&](const ads::Sender& sender, const ads::Reward& reward) {
        seen.push_back("reward " + reward.type + " " + std::to_string(static_cast<int>(reward.amount)) + " for " + sender.unitId);
        threads.push_back(std::this_thread::get_id());
    });
    auto sink = network->ads.at(0)->sink;
    ad.reset();  // the game has moved on to its next ad

    std::thread sdk([sink] {
        sink->Closed();
        sink->EarnedReward({"Mix", 2});
    });
    sdk.join();
    EXPECT_TRUE(seen.empty());
    backend.Frame();
    EXPECT_EQ(seen, (std::vector<std::string>{"closed", "reward Mix 2 for unit"}));
    EXPECT_EQ(threads, (std::vector<std::thread::id>(2, std::this_thread::get_id())));
    ads::Install(nullptr);
}

// A games client that answers every request from a thread of its own.
class ThreadedGames : public games::Backend {
public:
    void Initialize(const games::Configuration&) override {}
    void EnableDebugLog(bool) override {}
    bool Activate() override { return true; }
    void Authenticate(games::Done done) override { std::thread([done] { done(true); }).join(); }
    void ReportScore(std::int64_t, const std::string&, games::Done done) override { std::thread([done] { done(false); }).join(); }
    void ShowLeaderboard(const std::string&) override {}
    void ShowAllLeaderboards() override {}
    void SignOut() override {}
};

TEST(ServiceThreads, GamesCallbacksFromAnotherThreadRunOnTheMainThread) {
    HeadlessBackend backend;
    games::Install(std::make_shared<ThreadedGames>());
    auto client = games::Activate();
    ASSERT_TRUE(client);
    EXPECT_EQ(games::Activate(), client) << "the same handle on a repeated activation";
    std::vector<std::pair<bool, std::thread::id>> answers;
    client->Authenticate([&](bool ok) { answers.emplace_back(ok, std::this_thread::get_id()); });
    client->ReportScore(7, "board", [&](bool ok) { answers.emplace_back(ok, std::this_thread::get_id()); });
    EXPECT_TRUE(answers.empty());
    backend.Frame();
    const auto main = std::this_thread::get_id();
    EXPECT_EQ(answers, (std::vector<std::pair<bool, std::thread::id>>{{true, main}, {false, main}}));
    games::Install(nullptr);
}

TEST(ServiceThreads, AnAnswerThatComesAfterItsEngineHasGoneIsDropped) {
    // An SDK thread may answer while the engine shuts down, or after it has gone and the next
    // one runs: the answer belongs to nobody and must not reach the next engine's game.
    std::function<void(bool)> done;
    int delivered = 0;
    std::atomic<bool> stop{false};
    std::thread sdk;
    {
        HeadlessBackend first;
        done = services::Marshalled(std::function<void(bool)>([&](bool) { ++delivered; }));
        // Answers keep coming while the engine goes.
        sdk = std::thread([&] {
            while (!stop) done(true);
        });
        first.Frame();
    }
    stop = true;
    sdk.join();
    int before = delivered;
    HeadlessBackend second;
    std::thread([&] { done(true); }).join();
    second.Frame();
    EXPECT_EQ(delivered, before) << "an answer for the first engine ran in the second";
}

}  // namespace
