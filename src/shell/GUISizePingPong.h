#pragma once
// Makes a UI element pulse: its scale shrinks to minScale and grows back to 1 without end, one
// small step every changeDelay seconds. Each time the element is shown again, a fresh pulse
// starts shrinking from the scale it then has.
#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Routine.h"
#include "engine/SceneObject.h"

class GUISizePingPong : public Clonable<GUISizePingPong> {
public:
    Vec3 minScale{0.5f, 0.5f, 0.5f};  // only x decides the turn
    float changeDelay = 0.03f;        // seconds between steps

    void OnCreate() override;
    void OnEnabled() override;
    // A quiet element stands at its full size and does not pulse until it is no longer quiet.
    void SetQuiet(bool quiet);

private:
    Routine PingPongSize();
    Ref<SceneObject> rectTransform;
    bool quiet_ = false;
};
