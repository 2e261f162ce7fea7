#pragma once
// The games client of our own leaderboard service (docs/leaderboard-api.md). Sign-in makes
// the device's key on first use and registers it with the service. A reported score waits in
// the game's store until the service has taken it; a resend carries the same submit id, so
// it counts once. A score that cannot be sent now goes at the next start, after a game's end
// once the board has been used, and when the platform is online again. The board's screen
// shows the shared board, or this device's own scores when the service cannot be reached.
// Requests go out through the platform's transport; every answer is handled on the main
// thread, through the engine's queue.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/BackKey.h"
#include "engine/net/DeviceKeys.h"
#include "engine/net/Http.h"
#include "services/GamesService.h"
#include "services/online/OnlineRecords.h"

struct OnlineSetup {
    std::unique_ptr<net::HttpTransport> http;
    std::unique_ptr<net::DeviceKeys> keys;
    // Where leaderboard.db keeps this device's own scores for the offline view; none keeps
    // them in memory for the run.
    std::optional<std::filesystem::path> dataFolder;
    // Seconds on a steady clock, for the waits the service asks for (429); the real one by
    // default.
    std::function<double()> clock;
};

class OnlineGames : public games::Backend {
public:
    // The service's name for the game's one leaderboard.
    static constexpr const char* kBoard = games::kMainBoard;

    explicit OnlineGames(OnlineSetup setup);
    ~OnlineGames() override;

    // What the board's screen and the tests look at.
    bool ScreenOpen() const;
    bool CloseScreen();
    std::vector<QueuedScore> Queued() const;
    std::string Address() const;

    void Initialize(const games::Configuration& configuration) override;
    void EnableDebugLog(bool enabled) override;
    bool Activate() override;
    void Authenticate(games::Done done) override;
    void ReportScore(std::int64_t score, const std::string& leaderboardId, games::Done done) override;
    void ShowLeaderboard(const std::string& leaderboardId) override;
    void ShowAllLeaderboards() override;
    void SignOut() override;

    void LoadTop(const std::string& leaderboardId, games::Span span, int limit, games::ReadDone done) override;
    void LoadRank(const std::string& leaderboardId, games::Span span, games::ReadDone done) override;
    void LoadAround(const std::string& leaderboardId, games::Span span, int radius, games::ReadDone done) override;
    std::string PlayerId() const override;
    std::string PlayerName() const override;
    void Rename(const std::string& name, games::RenameDone done) override;
    void LoadRecord(const std::string& leaderboardId, games::Span span, const std::string& playerId,
                    games::RecordDone done) override;

    void SceneStarted() override;
    void GameEnded() override;
    void OnlineAgain() override;

    void PrepareDeals() override;
    bool HoldsDeal(const std::string& board) const override;
    std::optional<games::Deal> TakeDeal(const std::string& board) override;
    void ReportDealtGame(const games::Deal& deal, std::int64_t score) override;

    struct Core;

private:
    std::shared_ptr<Core> core_;
    BackKey::Registration backKeyTaker_;  // the open screen takes the back key, as on a phone
};
