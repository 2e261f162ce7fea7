/*
 * Watches the board frame by frame and, while it rests, either pulses the two tiles of a
 * line-making swap or shows the notice that there is none. A press or a board in motion restarts
 * the quiet time and ends the pulse. The swap found is kept with the kinds version it was found
 * at, so an unchanged board is not searched again.
 */
#include "board/MoveHint.h"

#include <cmath>
#include <numbers>

#include "board/BoardManager.h"
#include "board/BoardMotion.h"
#include "engine/Engine.h"

std::string MoveHint::NoMovesText(int shuffles) {
    if (shuffles > 0) return "No moves left: shuffle with Mix, top left";
    return "No moves left and no Mix in hand: press Mix, top left, for more";
}

BoardManager* MoveHint::Board() {
    return FindKept(Object(), board_);
}

void MoveHint::StopHint() {
    if (!hinting_) return;
    hinting_ = false;
    BoardManager* board = Board();
    BoardMotion* motion = board ? board->Motion() : nullptr;
    if (!motion || !swap_) return;
    const Swap& s = *swap_;
    motion->SetPulse(s.x, s.y, 1);
    motion->SetPulse(s.x + s.dx, s.y + s.dy, 1);
}

void MoveHint::ShowNotice(bool shown) {
    if (SceneObject* n = notice.Get(); n && n->IsActiveSelf() != shown) n->SetActive(shown);
    if (shown && noticeText) {
        BoardManager* board = Board();
        noticeText->text = NoMovesText(board && board->host ? board->host->ShufflesInHand() : 0);
    }
}

void MoveHint::OnFrame() {
    BoardManager* board = Board();
    const Engine& engine = Engine::Current();
    double now = engine.GameTime();
    bool atRest = board && board->host && board->host->IsPlaying() && !BoardManager::IsShifting && !BoardManager::IsMatching;
    // A press on a resting board restarts the wait but still goes on to the notice below; a board
    // not at rest leaves early, which also keeps a null board from being used further down.
    if (!atRest || engine.PressCount() != presses_) {
        presses_ = engine.PressCount();
        quietSince_ = now;
        StopHint();
        if (!atRest) {
            ShowNotice(false);
            return;
        }
    }
    // Looked for once each time the board comes to rest changed; only the first swap is
    // ever hinted, so the search stops at it.
    if (!known_ || board->KindsVersion() != kindsVersion_) {
        // Comes before swap_ is replaced, because StopHint resets the pulse of the tiles swap_
        // still names.
        StopHint();
        swap_ = FirstLineMakingSwap(board->Kinds());
        kindsVersion_ = board->KindsVersion();
        known_ = true;
    }
    ShowNotice(!swap_);
    if (!swap_ || now - quietSince_ < QUIET_SECONDS) return;

    hinting_ = true;
    BoardMotion* motion = board->Motion();
    if (!motion) return;
    // The phase starts at 0 when the quiet time is up, so the scale begins at 1 without a jump,
    // reaches 1.1 after 0.4 s and is back at 1 after 0.8 s.
    double phase = std::fmod(now - quietSince_ - QUIET_SECONDS, PULSE_SECONDS) / PULSE_SECONDS;
    float scale = 1 + PULSE_GROWTH * static_cast<float>(0.5 - 0.5 * std::cos(2 * std::numbers::pi * phase));
    const Swap& s = *swap_;
    motion->SetPulse(s.x, s.y, scale);
    motion->SetPulse(s.x + s.dx, s.y + s.dy, scale);
}
