#pragma once
// Plays a game's record back through the game's own rules, headless, in a run of its own that
// keeps nothing, and reports the game it gave. A record that no real device could have made
// (a time step outside what a frame can take, presses faster than a hand, another board) or
// that runs past its limits is refused with the reason.
#include <chrono>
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

class Engine;
class GUIManager;

// A record's game played a frame at a time on an engine the caller made and runs in a run
// of its own (ReplayGame's headless one, or a window that draws it). The engine is laid out
// and clocked as the recorded one was and its Game scene loaded; each Next() feeds it one
// recorded frame exactly. What draws the frames takes no part in the game.
class RecordPlayback {
public:
    RecordPlayback(Engine& engine, const replay::GameRecord& record, const ReplayLimits& limits = {});
    ~RecordPlayback();
    RecordPlayback(const RecordPlayback&) = delete;
    RecordPlayback& operator=(const RecordPlayback&) = delete;

    // Plays the next recorded frame; false once the game has ended or the record is out (no
    // frame played), when the frame played left the game, or when the record is refused.
    bool Next();
    // The time step of the frame Next() plays (0 when none is left): for playing at the
    // recorded pace.
    double NextStep() const;
    // So far; accepted once nothing was refused.
    ReplayResult Result() const;

private:
    void Refuse(std::string why);

    Engine& engine_;
    const replay::GameRecord& record_;
    ReplayLimits limits_;
    ReplayResult result_;
    replay::RecordedView view_;  // the layout the next frame is played on
    std::size_t next_ = 0;
    bool done_ = false;
    const GUIManager* gui_ = nullptr;
    std::uint64_t scene_ = 0;
    std::chrono::steady_clock::time_point wallStart_;
};

// Reads and decodes a record's file; false with the reason in error.
bool ReadRecordFile(const std::string& path, replay::GameRecord& record, std::string& error);

// "replay: score=... moves=... ...": the line that reports a replayed game.
std::string ReplaySummary(const replay::GameRecord& record, const ReplayResult& result);

// Why a claimed score is not the one its record's game reaches; empty when it is.
std::string RefusalOfClaim(const replay::GameRecord& record, int claimedScore, const ReplayLimits& limits = {});
