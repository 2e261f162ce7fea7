/*
 * Plays a move as a cycle of four steps, at most one a frame: wait and choose a swap, press its
 * tile, drag towards the neighbour, release. BeforeFrame queues the pointer event and moves step_
 * on, so each event gets a frame of its own before the next is sent. AfterFrame only samples the
 * combo. The seeded random_ picks both the swap and the pause.
 */
#include "app/AutoplayBot.h"

#include <algorithm>

#include "backends/headless/HeadlessBackend.h"
#include "board/BoardManager.h"
#include "shell/GameManager.h"

namespace {
// Seconds a player takes to spot a move and reach for it.
constexpr double kMinThink = 1.2;
constexpr double kMaxThink = 2.8;
}  // namespace

void AutoplayBot::Reset() {
    step_ = Step::Thinking;
    thinkUntil_ = 0;
}

// Unlike Reset it sends the release, and it keeps thinkUntil_.
void AutoplayBot::LetGo(HeadlessBackend& backend) {
    if (step_ == Step::Pressed || step_ == Step::Dragged) backend.PointerUp(backend.engine().PointerPosition());
    step_ = Step::Thinking;
}

bool AutoplayBot::BoardIsQuiet() const {
    return !BoardManager::IsShifting && !BoardManager::IsMatching &&
           GameManager::Instance()->iPlayState == GameManager::PLAY_STATE;
}

Vec2 AutoplayBot::TileScreenPoint(HeadlessBackend& backend, int x, int y) const {
    SceneObject* tile = BoardManager::Instance()->tiles(x, y).Get();
    return tile ? backend.ScreenPointOfWorldObject(*tile) : Vec2{};
}

void AutoplayBot::BeforeFrame(HeadlessBackend& backend) {
    double now = backend.engine().GameTime();
    switch (step_) {
        case Step::Thinking: {
            if (now < thinkUntil_ || !BoardIsQuiet()) return;
            BoardManager* board = BoardManager::Instance();
            if (board->tiles.Empty()) return;
            const Grid<const Sprite*>& kinds = board->Kinds();
            std::vector<Swap> swaps = LineMakingSwaps(kinds);
            if (swaps.empty()) return;
            // The distribution includes both ends, hence size - 1; an empty list has returned
            // above.
            swap_ = swaps[std::uniform_int_distribution<std::size_t>(0, swaps.size() - 1)(random_)];
            pressedAt_ = TileScreenPoint(backend, swap_.x, swap_.y);
            backend.PointerDown(pressedAt_);
            step_ = Step::Pressed;
            return;
        }
        case Step::Pressed: {
            // Well past the threshold (0.3 of a tile), towards the neighbour.
            float reach = 0.6f * BoardManager::TileSize() * backend.engine().pixelsPerUnit;
            // With tiles 1 unit wide and 100 pixels per unit, a swap with dx 1 and dy 0 drags 60
            // pixels along x.
            backend.PointerMove(pressedAt_ + Vec2{static_cast<float>(swap_.dx), static_cast<float>(swap_.dy)} * reach);
            step_ = Step::Dragged;
            return;
        }
        case Step::Dragged: {
            // The drag of the last frame made the swap: a line-making swap starts the cascade.
            if (BoardManager::IsMatching) ++moves;
            backend.PointerUp(backend.engine().PointerPosition());
            step_ = Step::Released;
            return;
        }
        case Step::Released:
            // Counted from the frame after the release: if that is at 10.0 s, the next press comes
            // at 11.2 s or later, once the board is quiet too.
            thinkUntil_ = now + std::uniform_real_distribution<double>(kMinThink, kMaxThink)(random_);
            step_ = Step::Thinking;
            return;
    }
}

void AutoplayBot::AfterFrame(HeadlessBackend&) { maxCombo = std::max(maxCombo, BoardManager::combo); }
