#pragma once
// The highlight that leaves a cleared tile and flies to the centre of the timer bar. It waits
// at home, hidden by its colour (never by deactivating it), until the clear starts it.
#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/SceneObject.h"
#include "engine/Tween.h"

class EffectTile : public Clonable<EffectTile> {
public:
    static inline Ref<SceneObject> target;

    Vec3 originPos{};
    Vec3 originScale{1, 1, 1};
    Color originColor = Colors::White;

    // Layout: remember home and the visible colour, then hide.
    void PrepareAtLayout();

private:
    Vec3 targetLastPos{};
    TweenHandle tween;
    bool isMoving = false;
    static inline int twinkleCount = 0;
};
