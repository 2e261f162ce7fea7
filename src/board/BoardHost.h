#pragma once
// What the board asks of the game it is played in: whether a game runs, its sounds, and where
// a move's worth goes (the move counter, the score, the bonus time and what shows them). The
// scene that builds the board gives it one, so the board knows nothing above itself; a board
// given none takes no input, plays no sound and credits only its listeners.
#include <optional>

#include "common/Clip.h"
#include "engine/Math.h"

class SceneObject;

// What a refilled column was credited with.
struct ColumnCredit {
    int x = 0;
    int nullCount = 0;
    std::optional<float> clearCount;  // absent outside a running game: no bonus time then
    int points = 0;
};

class BoardHost {
public:
    virtual ~BoardHost() = default;
    // A game is being played (not paused, over or behind a popup): presses count, and a
    // refilled column earns bonus time.
    virtual bool IsPlaying() const = 0;
    virtual void PlaySound(Clip clip) = 0;
    // A swap that made a line: one move is spent.
    virtual void MoveMade() = 0;
    // A refilled column's worth, its points rising from `where` (the lowest cell it cleared).
    virtual void ColumnCredited(const ColumnCredit& credit, int combo, Vec2 where) = 0;
    // Where a cleared tile's highlight flies (the timer bar); null for nowhere.
    virtual SceneObject* EffectTarget() const = 0;
    // How many shuffles the player holds, for the words of the no-moves notice.
    virtual int ShufflesInHand() const = 0;
};
