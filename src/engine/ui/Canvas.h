#pragma once
// The root of a UI tree. Its descendants are laid out in canvas units, with the canvas's
// origin at the centre of the screen; the scaler decides how canvas units meet pixels.
#include "engine/Component.h"
#include "engine/Math.h"

class Canvas : public Clonable<Canvas> {};

class CanvasScaler : public Clonable<CanvasScaler> {
public:
    Vec2 referenceResolution{1280, 1920};
    // 0 scales the layout to the screen's width, 1 to its height; between, a blend.
    float matchFactor = 0;
    // Every button on the screen takes presses on at least this much round its centre
    // (canvas units), whatever its picture, so that a small one still has a thumb's target:
    // whoever arranges the canvas sets it, and buttons made at any time meet it.
    float minimumHitSize = 0;

    // Pixels per canvas unit on a screen (or the part of it the layout fills) of this size.
    float ScaleFor(float width, float height) const;
};
