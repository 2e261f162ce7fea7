#pragma once
// Plays a game's record back through the game's own rules, headless, in a run of its own that
// keeps nothing, and reports the game it gave. A record that no real device could have made
// (a time step outside what a frame can take, presses faster than a hand, another board) or
// that runs past its limits is refused with the reason.
#include <cstdint>
#include <functional>
#include <string>

#include "replay/GameRecord.h"

struct ReplayLimits {
    double minStep = 1.0 / 240;   // s: no device steps a frame faster
    double maxStep = 0.25;        // s: the longest a frame counts for
    double maxGameSeconds = 6 * 3600;
    double maxWallSeconds = 10;   // the replay's own time on this machine
    int maxPressesPerSecond = 15;
};

struct ReplayResult {
    bool accepted = false;
    std::string refusal;  // why not, when not accepted
    bool ended = false;   // the game reached its end within the record
    int score = 0, moves = 0, clears = 0, maxCombo = 0;
    std::uint64_t frames = 0;
};

// Told after every replayed frame (tests compare games frame by frame).
using ReplayFrameListener = std::function<void(std::uint64_t frame, int score)>;

ReplayResult ReplayGame(const replay::GameRecord& record, const ReplayLimits& limits = {},
                        const ReplayFrameListener& onFrame = nullptr);

// Why a claimed score is not the one its record's game reaches; empty when it is.
std::string RefusalOfClaim(const replay::GameRecord& record, int claimedScore, const ReplayLimits& limits = {});
