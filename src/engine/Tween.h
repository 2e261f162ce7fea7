#pragma once
// Tweens move an object's world position to a fixed point over a duration on an easing curve.
// A tween sets the start position on its first step, lands exactly on the target on its last,
// then calls its completion callback once and is gone. A tween whose object is destroyed ends
// silently.
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/Math.h"
#include "engine/SceneObject.h"

enum class Ease { Linear, InBack };

// Penner's curves; InBack uses the standard overshoot 1.70158.
float EaseValue(Ease ease, float t);

struct TweenHandle {
    std::uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
};

class TweenSystem {
public:
    TweenHandle MoveTo(SceneObject& object, Vec3 target, float duration, Ease ease, std::function<void()> onComplete = {});
    void Kill(TweenHandle tween);
    bool IsRunning(TweenHandle tween) const;
    std::size_t Count() const { return tweens_.size(); }
    // Tweens started since the engine began (for statistics).
    std::uint64_t StartedCount() const { return nextId_ - 1; }
    void Step(float dt);
    void Clear() { tweens_.clear(); }

private:
    struct Running {
        std::uint64_t id;
        Ref<SceneObject> object;
        Vec3 from, to;
        float duration, elapsed;
        Ease ease;
        std::function<void()> onComplete;
    };
    std::vector<Running> tweens_;
    std::vector<std::function<void()>> completed_;  // scratch list of one step, kept for its storage
    std::uint64_t nextId_ = 1;
};
