#pragma once
// A UI picture: a sprite (or a plain colour when there is none) filling its LayoutRect,
// cut to a fraction of its width when filled.
#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Sprite.h"

class UiImage : public Clonable<UiImage> {
public:
    const Sprite* sprite = nullptr;
    Color color = Colors::White;
    float fill = 1.0f;           // 0..1, from the left
    bool blocksPointer = false;  // a modal panel or the fader swallows presses behind it
    // Its object's own scale changes all the time (a pulse): one picture, painted as at a
    // scale of 1, is drawn scaled to each size, rather than a picture painted for each.
    bool scaledFromOnePicture = false;
};
