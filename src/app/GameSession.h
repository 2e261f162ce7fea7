#pragma once
// What every way of running the game sets up first: the game's class-wide state as at
// program start, and the run (RunContext) with its log level, the preference store in the
// data folder and the local stand-ins of the ad and games services (the leaderboard kept in
// the same folder). The engine is made afterwards, in that run, and all of it goes with the
// session. A data folder that cannot be used is said once; the game then runs on an
// in-memory store and keeps nothing. The data folder is locked while the session lasts: a
// second game on the same folder says so and does not start; a folder whose lock cannot be
// held for another reason is only read.
#include <memory>
#include <ostream>

#include "app/Options.h"
#include "engine/RunContext.h"
#include "engine/storage/FolderLock.h"

class GameSession {
public:
    GameSession(const GameOptions& options, std::ostream& err);
    GameSession(const GameSession&) = delete;
    GameSession& operator=(const GameSession&) = delete;

    bool Ready() const { return ready_; }

private:
    bool ready_ = false;
    std::shared_ptr<FolderLock> lock_;  // held for as long as the game runs
    RunContext run_;   // gone before the lock: the store flushes while the folder is still ours
};
