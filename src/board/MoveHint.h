#pragma once
// Help for a player who is stuck. After 5 s without a press while the game runs and the board
// is at rest, the two tiles of a line-making swap pulse gently until the next press; a board
// with no line-making swap says so and points at the shuffle control. Only help: it presses
// nothing and moves nothing.
#include <cstdint>
#include <optional>
#include <string>

#include "board/MoveFinder.h"
#include "engine/Component.h"
#include "engine/SceneObject.h"
#include "engine/ui/TextLabel.h"

class BoardManager;

class MoveHint : public Clonable<MoveHint> {
public:
    static constexpr double QUIET_SECONDS = 5;
    static constexpr double PULSE_SECONDS = 0.8;  // one swell and back
    static constexpr float PULSE_GROWTH = 0.1f;   // of the tile's size, at the swell's height

    // Set on the scene: the notice shown while no swap makes a line (hidden otherwise).
    Ref<SceneObject> notice;
    Ref<TextLabel> noticeText;

    void OnFrame() override;

    // The swap being hinted, if any.
    const Swap* Hinted() const { return hinting_ && swap_ ? &*swap_ : nullptr; }
    // The notice's words for a player holding `shuffles`.
    static std::string NoMovesText(int shuffles);

private:
    BoardManager* Board();
    void StopHint();
    void ShowNotice(bool shown);

    Ref<BoardManager> board_;
    // The swap to hint on the board as it was at kindsVersion_; none when no swap makes a line.
    std::optional<Swap> swap_;
    std::uint64_t kindsVersion_ = 0;
    bool known_ = false;
    bool hinting_ = false;
    std::uint64_t presses_ = 0;
    double quietSince_ = 0;
};
