#pragma once
// What every way of running the game sets up first: the log level, the game's class-wide
// state as at program start, the preference store in the data folder, and the local
// stand-ins of the ad and games services (the leaderboard kept in the same folder). A data
// folder that cannot be used is said once; the game then runs on an in-memory store and
// keeps nothing. The data folder is locked while the session lasts: a second game on the same
// folder says so and does not start.
#include <memory>
#include <ostream>

#include "app/Options.h"
#include "engine/prefs/FolderLock.h"

class PreferenceStore;

class GameSession {
public:
    GameSession(const GameOptions& options, std::ostream& err);
    ~GameSession();
    GameSession(const GameSession&) = delete;
    GameSession& operator=(const GameSession&) = delete;

    bool Ready() const { return ready_; }

private:
    bool ready_ = false;
    FolderLock lock_;  // held for as long as the game runs
    std::unique_ptr<PreferenceStore> previous_;
};
