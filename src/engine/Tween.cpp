/*
 * Moves objects along eased paths, one Step at a time. MoveTo records the start position and
 * queues an entry; Step advances the entries, drops the finished ones and then runs their
 * callbacks.
 */
#include "engine/Tween.h"

#include <algorithm>

float EaseValue(Ease ease, float t) {
    switch (ease) {
        case Ease::Linear: return t;
        case Ease::InBack: {
            constexpr float overshoot = 1.70158f;
            // The curve first dips below 0, to about -0.088 at t = 0.5, so the object backs away
            // before it moves to the target.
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
    // Positions only, the running ones kept in place; the completion callbacks, which may
    // start new tweens, run once the list is settled.
    completed_.clear();
    std::size_t kept = 0;
    for (Running& r : tweens_) {
        SceneObject* object = r.object.Get();
        // Not counting the entry in kept drops it, and its callback is never called.
        if (!object) continue;
        r.elapsed += dt;
        // A zero or negative duration finishes on the first step, without dividing by it.
        float t = r.duration <= 0 ? 1.0f : std::min(r.elapsed / r.duration, 1.0f);
        if (t >= 1.0f) {
            object->SetWorldPosition(r.to);
            completed_.push_back(std::move(r.onComplete));
            continue;
        }
        object->SetWorldPosition(r.from + (r.to - r.from) * EaseValue(r.ease, t));
        // Survivors slide down over dropped entries, in order; the test avoids moving an entry
        // onto itself.
        if (&tweens_[kept] != &r) tweens_[kept] = std::move(r);
        ++kept;
    }
    tweens_.erase(tweens_.begin() + static_cast<std::ptrdiff_t>(kept), tweens_.end());
    for (std::size_t i = 0; i < completed_.size(); ++i)
        if (completed_[i]) completed_[i]();
    completed_.clear();
}
