#pragma once
// A player for the headless game: it looks for a swap that makes a line and makes it with
// real pointer events (press on a tile, drag past the threshold, release), waiting while the
// board is busy and pausing between moves as a person would.
#include <cstdint>
#include <random>

#include "board/MoveFinder.h"
#include "engine/Math.h"

class HeadlessBackend;

class AutoplayBot {
public:
    explicit AutoplayBot(std::uint64_t seed) : random_(seed) {}

    // Called before every frame of a game: queues the pointer events of this frame.
    void BeforeFrame(HeadlessBackend& backend);
    // Called after every frame: keeps the game's statistics.
    void AfterFrame(HeadlessBackend& backend);
    // Forget the press in progress (a new scene has started).
    void Reset();
    // Lift the finger if a press is in progress (before the back key, say).
    void LetGo(HeadlessBackend& backend);

    int moves = 0;     // line-making swaps made
    int maxCombo = 0;  // the highest combo reached

private:
    enum class Step { Thinking, Pressed, Dragged, Released };
    bool BoardIsQuiet() const;
    Vec2 TileScreenPoint(HeadlessBackend& backend, int x, int y) const;

    std::mt19937_64 random_;
    Step step_ = Step::Thinking;
    double thinkUntil_ = 0;
    Swap swap_{};
    Vec2 pressedAt_{};
};
