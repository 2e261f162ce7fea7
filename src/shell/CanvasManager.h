#pragma once
// Keeps a canvas's whole reference layout on screen: on screens taller than the layout the UI
// is scaled to the width, on wider ones to the height. Decided at start and again whenever the
// screen's aspect ratio changes (rotation, window resize).
#include "engine/Component.h"
#include "engine/SceneObject.h"
#include "engine/ui/Canvas.h"

class CanvasManager : public Clonable<CanvasManager> {
public:
    Ref<CanvasScaler> cvScaler;  // set on the scene object; the canvas's own scaler otherwise
    float lastRatio = 0;         // screen height / width at the last decision

    void OnCreate() override;
    void OnStart() override;
    void OnFrame() override;

private:
    static float ScreenRatio();
    void Decide();
};
