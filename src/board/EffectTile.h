#pragma once
// The highlight that leaves a cleared tile and flies to the centre of the timer bar. It waits
// at home, hidden by its colour (never by deactivating it), until the clear starts it.
#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Routine.h"
#include "engine/SceneObject.h"
#include "engine/Tween.h"

class EffectTile : public Clonable<EffectTile> {
public:
    static inline Ref<SceneObject> target;
    // Showings of the target under way, however many overlap.
    static inline int twinkleCount = 0;

    Vec3 originPos{};
    Vec3 originScale{1, 1, 1};
    Color originColor = Colors::White;

    // Layout: remember home and the visible colour, then hide.
    void PrepareAtLayout();

    void StartEffect();
    // The flight's completion callback.
    void EndEffect();
    void OnFrame() override;


private:
    // Shows the target until 0.5 s after the last arrival, however many overlap.
    Routine StarParticle();
    void GoHomeHidden();

    Vec3 targetLastPos{};
    TweenHandle tween;
    bool isMoving = false;
};
