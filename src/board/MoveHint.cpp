#include "board/MoveHint.h"

#include <cmath>
#include <numbers>

#include "board/BoardManager.h"
#include "board/BoardMotion.h"
#include "engine/Engine.h"
#include "engine/SceneManager.h"
#include "hearts_items/ItemManager.h"
#include "shell/GameManager.h"

std::string MoveHint::NoMovesText(int shuffles) {
    if (shuffles > 0) return "No moves left: shuffle with Mix, top left";
    return "No moves left and no Mix in hand: press Mix, top left, for more";
}

bool MoveHint::BoardChanged(const BoardManager& board) {
    bool changed = kinds_.Width() != board.xSize || kinds_.Height() != board.ySize;
    if (changed) kinds_ = Grid<const Sprite*>(board.xSize, board.ySize, nullptr);
    for (int x = 0; x < board.xSize; ++x)
        for (int y = 0; y < board.ySize; ++y) {
            const Sprite* kind = board.KindAt(x, y);
            if (kinds_(x, y) != kind) {
                kinds_(x, y) = kind;
                changed = true;
            }
        }
    return changed;
}

void MoveHint::StopHint() {
    if (!hinting_) return;
    hinting_ = false;
    BoardManager* board = Object().Find<BoardManager>();
    BoardMotion* motion = board ? board->Motion() : nullptr;
    if (!motion || swaps_.empty()) return;
    const Swap& s = swaps_.front();
    motion->SetPulse(s.x, s.y, 1);
    motion->SetPulse(s.x + s.dx, s.y + s.dy, 1);
}

void MoveHint::ShowNotice(bool shown) {
    if (SceneObject* n = notice.Get(); n && n->IsActiveSelf() != shown) n->SetActive(shown);
    if (shown && noticeText) {
        // Looked up, never made: a board shown without the item has none in hand.
        auto* item = Engine::Current().Scenes().FindActive<ItemManager>();
        noticeText->text = NoMovesText(item ? item->itemAmount : 0);
    }
}

void MoveHint::OnFrame() {
    BoardManager* board = Object().Find<BoardManager>();
    const Engine& engine = Engine::Current();
    double now = engine.GameTime();
    bool atRest = board && GameManager::Instance()->iPlayState == GameManager::PLAY_STATE && !BoardManager::IsShifting &&
                  !BoardManager::IsMatching;
    if (!atRest || engine.PressCount() != presses_) {
        presses_ = engine.PressCount();
        quietSince_ = now;
        StopHint();
        if (!atRest) {
            ShowNotice(false);
            return;
        }
    }
    if (BoardChanged(*board) || !known_) {
        StopHint();
        swaps_ = LineMakingSwaps(kinds_);
        known_ = true;
    }
    ShowNotice(swaps_.empty());
    if (swaps_.empty() || now - quietSince_ < QUIET_SECONDS) return;

    hinting_ = true;
    BoardMotion* motion = board->Motion();
    if (!motion) return;
    double phase = std::fmod(now - quietSince_ - QUIET_SECONDS, PULSE_SECONDS) / PULSE_SECONDS;
    float scale = 1 + PULSE_GROWTH * static_cast<float>(0.5 - 0.5 * std::cos(2 * std::numbers::pi * phase));
    const Swap& s = swaps_.front();
    motion->SetPulse(s.x, s.y, scale);
    motion->SetPulse(s.x + s.dx, s.y + s.dy, scale);
}
