#pragma once
// The soak run's checks, made after every frame: what must hold however the player, the
// device and the ad network behave. The first broken one is reported with its frame.
#include <cstdint>
#include <optional>
#include <string>

#include "backends/headless/DrawingCheck.h"
#include "engine/SceneObject.h"

class GUIManager;
class HeadlessBackend;

class InvariantChecker {
public:
    // A broken invariant, or nothing.
    std::optional<std::string> AfterFrame(HeadlessBackend& backend);
    // At a game's end (its panel up): the best score kept on the device is the best played,
    // counting the best the folder held when the run began.
    std::optional<std::string> AfterGameOver(int score);
    // Between games, with nothing on the way: every popup request came back exactly once.
    std::optional<std::string> Settled();

private:
    Ref<GUIManager> scoreKeeper_;  // the HUD of the game whose score is followed
    int lastScore_ = 0;
    std::optional<int> bestPlayed_;  // none until the first game's HUD has read the stored best
    DrawingCheck drawing_;           // what each frame would paint
};
