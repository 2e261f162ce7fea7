#pragma once
// What a player reads of a move's worth as it happens: the points of each refilled column
// rising from where its tiles cleared ("+60"), the chain's combo, the bonus time added beside
// the timer bar, and in the last 10 seconds a warning: the seconds left, a pulse and a tick
// each second. It only shows; the numbers are the rules' own.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/SceneObject.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/UiImage.h"

class PlayFeedback : public Clonable<PlayFeedback> {
public:
    static constexpr double RISE_SECONDS = 0.8;
    static constexpr float RISE_DISTANCE = 110;  // canvas units
    static constexpr std::int32_t WARNING_MILLISECONDS = 10000;

    // Set on the scene: the layer the texts are laid on (canvas units around its origin), where
    // the combo's and the bonus time's texts start (the layer's origin without one), the
    // warning's seconds, and the bar's frame that pulses with them.
    Ref<SceneObject> layer;
    Ref<SceneObject> comboAnchor;
    Ref<SceneObject> bonusAnchor;
    Ref<TextLabel> warningText;
    Ref<UiImage> barFrame;

    // A refilled column's credit: its points rise from `world` (the lowest cell it cleared).
    void Credited(Vec2 world, int points, int combo, std::int32_t bonusMilliseconds);

    void OnFrame() override;

private:
    struct Float {
        Ref<SceneObject> object;
        TextLabel* label = nullptr;  // the object's own, which lives as long as it
        Vec3 from{};
        double startedAt = -1;
        float rise = RISE_DISTANCE;
    };
    // Starts a text rising from `at` (in the slot `reuse` if given); returns its slot.
    int Launch(Vec3 at, const std::string& text, float fontSize, Color colour, float rise, int reuse = -1);
    // Where an anchor stands on the layer.
    Vec3 OnLayer(const Ref<SceneObject>& anchor) const;
    void ShowWarning(std::int32_t remain, bool playing);
    // seconds: the whole seconds the warning shows, -1 while there is none.
    void PaintWarning(std::int32_t remain, int seconds);

    std::vector<Float> floats_;
    int comboShown_ = 0;
    double bonusSince_ = -1;
    int bonusSlot_ = -1;
    std::int32_t bonusShown_ = 0;
    int secondShown_ = -1;
    Color frameColour_{};
    bool frameColourKnown_ = false;
};
