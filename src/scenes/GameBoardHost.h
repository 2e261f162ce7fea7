#pragma once
// The Game scene's answers to what its board asks: the shell's play state and sounds, the
// HUD's move counter, score and bonus time and the feedback that shows them, and the item's
// count. Each is looked up in the scene as the board asks, so the board can be built before
// the parts around it.
#include "board/BoardHost.h"

class GameBoardHost : public BoardHost {
public:
    bool IsPlaying() const override;
    void PlaySound(Clip clip) override;
    void MoveMade() override;
    void ColumnCredited(const ColumnCredit& credit, int combo, Vec2 where) override;
    SceneObject* EffectTarget() const override;
    int ShufflesInHand() const override;
};
