#pragma once
#include <cstdint>
// The local stand-in of the games services: a local player who signs in (or fails, or
// cancels, as the script says), scores kept in the data folder's leaderboard table, and the
// leaderboard screen drawn by the game over the active scene. Answers come after a short
// latency on the engine's clock.
//
// Objects (in the active scene, under the root "LocalGames"): "LeaderboardScreen" (a dimmed
// backdrop), "LeaderboardPanel", "LeaderboardTitle", "LeaderboardRow1".."LeaderboardRow10"
// (the local player's row in gold), "LeaderboardEmpty", "LeaderboardCloseButton".
// Sprites: "leaderboard_panel", "leaderboard_close".
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/BackKey.h"
#include "services/GamesService.h"

class LeaderboardStore;

struct LocalGamesScript {
    enum class SignIn { Succeeds, Fails, Cancelled };
    SignIn signIn = SignIn::Succeeds;
    bool activationFails = false;
    bool reportFails = false;
    double latency = 0.3;  // seconds from a request to its answer
    std::string playerId = "local-player";
    std::string playerName = "You";
    std::string boardTitle = "Best scores";
    // Where leaderboard.db lives; none keeps the scores in memory for the run.
    std::optional<std::filesystem::path> dataFolder;
};

class LocalGames : public games::Backend {
public:
    struct Stats {
        int initializations = 0;
        bool debugLog = false;
        int activations = 0;
        int authentications = 0;  // sign-ins asked for
        bool signedIn = false;
        struct Report {
            std::int64_t score;
            std::string leaderboardId;
            bool success;
        };
        std::vector<Report> reports;
        std::vector<std::string> screens;  // leaderboard ids shown, "" for all boards
        int signOuts = 0;
    };

    LocalGames();
    ~LocalGames() override;

    // The local stand-in in use: the active backend when it is one, else a new one installed.
    static LocalGames& Use();

    LocalGamesScript script;
    const Stats& stats() const;

    // The leaderboard screen is on display.
    bool ScreenOpen() const;
    // Taps the screen's close control; false when no screen is open.
    bool CloseScreen();

    void Initialize(const games::Configuration& configuration) override;
    void EnableDebugLog(bool enabled) override;
    bool Activate() override;
    void Authenticate(games::Done done) override;
    void ReportScore(std::int64_t score, const std::string& leaderboardId, games::Done done) override;
    void ShowLeaderboard(const std::string& leaderboardId) override;
    void ShowAllLeaderboards() override;
    void SignOut() override;

    struct Core;

private:
    std::shared_ptr<Core> core_;
    BackKey::Registration backKeyTaker_;  // the open screen takes the back key, as on a phone
};
