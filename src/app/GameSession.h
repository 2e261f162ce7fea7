#pragma once
// What every way of running the game sets up first: the game's class-wide state as at
// program start, and the run (RunContext) with its log level, the preference store in the
// data folder and the local stand-ins of the ad and games services (the leaderboard kept in
// the same folder). The engine is made afterwards, in that run, and all of it goes with the
// session. A data folder that cannot be used is said once; the game then runs on an
// in-memory store and keeps nothing. The data folder is locked while the session lasts: a
// second game on the same folder says so and does not start; a folder whose lock cannot be
// held for another reason is only read. With a leaderboard address (--leaderboard, or the web
// page's own server) the games service is the shared board reached through the platform's
// network instead of the local stand-in.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/Options.h"
#include "engine/RunContext.h"
#include "engine/net/Network.h"
#include "engine/storage/FolderLock.h"

// Installs the games service the options ask for in the current run: the shared board at
// options.leaderboard, else the local stand-in (its scores in folder, or in memory). False,
// with the line to show the player in problem, when the address cannot be used.
bool InstallGamesService(const GameOptions& options, net::Network* network,
                         const std::optional<std::filesystem::path>& folder, std::string& problem);

class GameSession {
public:
    // network: how this platform goes online; none where it cannot.
    explicit GameSession(const GameOptions& options, net::Network* network = nullptr);
    GameSession(const GameSession&) = delete;
    GameSession& operator=(const GameSession&) = delete;

    bool Ready() const { return ready_; }
    // Why it is not ready: the line to show the player ("match3: ..."), without its newline.
    const std::string& Problem() const { return problem_; }

private:
    bool ready_ = false;
    std::string problem_;
    std::shared_ptr<FolderLock> lock_;  // held for as long as the game runs
    RunContext run_;   // gone before the lock: the store flushes while the folder is still ours
};
