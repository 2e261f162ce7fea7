#include "engine/Tween.h"

#include <algorithm>

float EaseValue(Ease ease, float t) {
    switch (ease) {
        case Ease::Linear: return t;
        case Ease::InBack: {
            constexpr float overshoot = 1.70158f;
            return (overshoot + 1.0f) * t * t * t - overshoot * t * t;
        }
    }
    return t;
}

TweenHandle TweenSystem::MoveTo(SceneObject& object, Vec3 target, float duration, Ease ease,
                                std::function<void()> onComplete) {
    std::uint64_t id = nextId_++;
    tweens_.push_back(Running{id, Ref<SceneObject>(object), object.WorldPosition(), target, duration, 0.0f, ease,
                              std::move(onComplete)});
    return {id};
}

void TweenSystem::Kill(TweenHandle tween) {
    std::erase_if(tweens_, [&](const Running& r) { return r.id == tween.id; });
}

bool TweenSystem::IsRunning(TweenHandle tween) const {
    return std::any_of(tweens_.begin(), tweens_.end(), [&](const Running& r) { return r.id == tween.id; });
}

void TweenSystem::Step(float dt) {
    if (tweens_.empty()) return;
    // Completion callbacks may start new tweens: step a snapshot and append what they add.
    std::vector<Running> stepping;
    stepping.swap(tweens_);
    std::vector<std::function<void()>> completed;
    std::vector<Running> keep;
    for (Running& r : stepping) {
        SceneObject* object = r.object.Get();
        if (!object) continue;
        r.elapsed += dt;
        float t = r.duration <= 0 ? 1.0f : std::min(r.elapsed / r.duration, 1.0f);
        if (t >= 1.0f) {
            object->SetWorldPosition(r.to);
            completed.push_back(std::move(r.onComplete));
            continue;
        }
        float k = EaseValue(r.ease, t);
        object->SetWorldPosition(r.from + (r.to - r.from) * k);
        keep.push_back(std::move(r));
    }
    for (Running& r : tweens_) keep.push_back(std::move(r));  // started meanwhile
    tweens_ = std::move(keep);
    for (auto& done : completed)
        if (done) done();
}
