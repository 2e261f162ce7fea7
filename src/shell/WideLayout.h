#pragma once
// A scene laid out for a tall screen gets a second arrangement for a screen wider than tall:
// the canvas takes a wide reference shape and each placed object its wide position, so that
// the board can use the whole height with its head-up display beside it, and the canvas's
// least button target grows to stay a thumb's size in the wide layout's smaller units (for
// every button, made before the scene started or after). The canvas's
// scaler rule then fits the wide shape as it fits the tall one. Back on a tall screen every
// placed object returns to where the scene built it.
//
// It goes on the canvas before the CanvasManager, which then decides on the reference shape
// of the same frame. Objects are moved as they stand: the board, made before this, has laid
// out its tiles by the time this starts, and moves with them.
#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/SceneObject.h"
#include "engine/ui/Canvas.h"

class WideLayout : public Clonable<WideLayout> {
public:
    Ref<CanvasScaler> cvScaler;  // the canvas's own scaler when not set
    Vec2 wideReference{1920, 1280};
    // The scaler's least button target on a wide screen (on a tall one, the scene's own).
    float wideMinimumHitSize = 0;

    // Where `object` stands on a wide screen, in its parent's space, and its scale there.
    void Place(SceneObject& object, Vec3 widePosition, float wideScale = 1);
    bool IsWide() const { return wide_; }

    void OnCreate() override;
    void OnStart() override;
    void OnFrame() override;

private:
    struct Placement {
        Ref<SceneObject> object;
        Vec3 tall{}, wide{};
        // Only a placement given a scale of its own has its scale set: others (a pulsing
        // button) keep theirs.
        bool scaled = false;
        Vec3 tallScale{1, 1, 1}, wideScale{1, 1, 1};
    };
    void Apply();

    std::vector<Placement> placements_;
    Vec2 tallReference_{};
    float tallMinimumHitSize_ = 0;
    bool wide_ = false;
};
