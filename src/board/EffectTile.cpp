#include "board/EffectTile.h"

#include "engine/ClassWide.h"
#include "engine/Engine.h"
#include "engine/Sprite.h"

namespace {
// The class-wide values a new run starts from (see ClassWide).
[[maybe_unused]] const bool kKept = ClassWide::Keep(EffectTile::target, EffectTile::twinkleCount);
}  // namespace

namespace {
constexpr float kFlightSeconds = 0.5f;
constexpr double kShowSeconds = 0.5;
}  // namespace

void EffectTile::PrepareAtLayout() {
    auto* renderer = Object().Find<SpriteRenderer>();
    originPos = Object().localPosition;
    originScale = Object().localScale;
    if (renderer) {
        originColor = renderer->color;
        renderer->color = Colors::Clear;
    }
}

void EffectTile::StartEffect() {
    SceneObject* aim = target.Get();
    // Without a timer bar to fly to, the highlight stays hidden at home.
    if (!aim) return;
    isMoving = true;
    SetFrameWork(true);
    Object().localPosition = originPos;
    Object().localScale = originScale;
    if (auto* renderer = Object().Find<SpriteRenderer>()) renderer->color = originColor;
    // The end point is fixed now: if the target moves meanwhile, the flight keeps to it.
    targetLastPos = aim->WorldPosition();
    tween = Engine::Current().Tweens().MoveTo(Object(), targetLastPos, kFlightSeconds, Ease::InBack, [this] { EndEffect(); });
}

void EffectTile::EndEffect() { StartRoutine(StarParticle()); }

void EffectTile::OnFrame() {
    if (!isMoving) {
        SetFrameWork(false);  // nothing to watch until the next flight starts
        return;
    }
    if ((Object().WorldPosition() - targetLastPos).SquaredLength() >= 1e-10f) return;
    // Arrived: vanish at the target and wait at home.
    GoHomeHidden();
    isMoving = false;
}

void EffectTile::GoHomeHidden() {
    Object().localPosition = originPos;
    Object().localScale = originScale;
    if (auto* renderer = Object().Find<SpriteRenderer>()) renderer->color = Colors::Clear;
}

Routine EffectTile::StarParticle() {
    ++twinkleCount;
    if (SceneObject* shown = target.Get()) shown->SetActive(true);
    // A showing cut off with its scene still counts down, or the marker would never hide.
    Finally countDown([] {
        if (--twinkleCount == 0)
            if (SceneObject* shown = target.Get()) shown->SetActive(false);
    });
    co_await Seconds(kShowSeconds);
}
