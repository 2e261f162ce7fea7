/*
 * Start arms a timed swell and fade on a sprite renderer and turns per-frame work on; OnFrame
 * plays it from the clock and turns that work off at the end.
 */
#include "board/TileBurst.h"

#include <algorithm>

#include "engine/Engine.h"
#include "engine/SceneObject.h"
#include "engine/Sprite.h"

void TileBurst::Start(const Sprite* kind) {
    SpriteRenderer* renderer = FindKept(Object(), renderer_);
    if (!renderer || !kind) return;
    renderer->sprite = kind;
    renderer->drawScale = 1;
    renderer->drawAlpha = 1;
    startedAt_ = Time::Now();
    SetFrameWork(true);
}

void TileBurst::OnFrame() {
    SpriteRenderer* renderer = renderer_.Get();
    if (!renderer || startedAt_ < 0) {
        SetFrameWork(false);
        return;
    }
    float t = std::clamp(static_cast<float>((Time::Now() - startedAt_) / SECONDS), 0.0f, 1.0f);
    renderer->drawScale = 1 + GROWTH * t;
    // Squared, so most of the fade comes early: at t = 0.5 alpha is already 0.25, with the scale
    // at 1.3.
    renderer->drawAlpha = (1 - t) * (1 - t);
    if (t < 1) return;
    renderer->sprite = nullptr;
    startedAt_ = -1;
    SetFrameWork(false);
}
