#pragma once
// 2D box colliders and ray casts against the active scene. A ray does not report a collider
// that contains its origin, so a cast from a tile's centre finds its neighbours, not itself.
#include <optional>

#include "engine/Component.h"
#include "engine/Math.h"

class Engine;

class BoxCollider : public Clonable<BoxCollider> {
public:
    Vec2 size{1, 1};    // in the object's local units; the world scale applies
    Vec2 offset{0, 0};

    struct Box {
        Vec2 min, max;
        bool Contains(Vec2 p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
    };
    Box WorldBox() const;

    // Colliders enrol when they are made and leave when destroyed, so that queries need not
    // search the scene.
    void OnCreate() override;
    void OnDestroyed() override;
};

namespace Physics {
// The nearest collider of the engine's active scene hit by the ray from origin along
// direction (any length, unlimited range), skipping colliders that contain the origin;
// nullptr when nothing is hit.
BoxCollider* RayCast(const Engine& engine, Vec2 origin, Vec2 direction);
// A collider of the engine's active scene containing the point, or nullptr.
BoxCollider* ColliderAt(const Engine& engine, Vec2 point);
// The same in the running engine, for callers that hold none.
BoxCollider* RayCast(Vec2 origin, Vec2 direction);
BoxCollider* ColliderAt(Vec2 point);
}  // namespace Physics
