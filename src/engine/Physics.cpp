/*
 * Answers point and ray queries by testing an engine's enrolled colliders one by one, each as an
 * upright box worked out anew from its object's world position and scale. Creation and destruction
 * keep the list current, and queries pass over inactive colliders and other scenes. The overloads
 * without an engine forward to the current one.
 */
#include "engine/Physics.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "engine/Engine.h"
#include "engine/Scene.h"
#include "engine/SceneObject.h"

BoxCollider::Box BoxCollider::WorldBox() const {
    Vec3 position = Object().WorldPosition();
    Vec3 scale = Object().WorldScale();
    Vec2 center{position.x + offset.x * scale.x, position.y + offset.y * scale.y};
    // The absolute value keeps min below max under a mirrored scale: size 2 at scale -3 gives a
    // half extent of 3, not -3.
    Vec2 half{std::fabs(size.x * scale.x) * 0.5f, std::fabs(size.y * scale.y) * 0.5f};
    return {center - half, center + half};
}

namespace {
std::vector<BoxCollider*>& Enrolled(const BoxCollider& collider) { return collider.Object().GetScene().GetEngine().State().colliders; }

// The active colliders of the engine's active scene, in the order they were made.
template <class Visit>
void ForEachLiveCollider(const Engine& engine, Visit visit) {
    const Scene* scene = engine.Scenes().Active();
    for (BoxCollider* collider : engine.State().colliders)
        if (&collider->Object().GetScene() == scene && collider->IsActive()) visit(collider);
}

// Slab test; the entry distance along the ray, when the ray meets the box.
std::optional<float> Entry(const BoxCollider::Box& box, Vec2 origin, Vec2 direction) {
    // Starting at 0 rejects boxes behind the origin. Distances count in lengths of direction: from
    // x 0 along (2, 0), a box spanning x 4 to 6 is entered at 2.
    float tMin = 0, tMax = std::numeric_limits<float>::infinity();
    const float o[2] = {origin.x, origin.y}, d[2] = {direction.x, direction.y};
    const float lo[2] = {box.min.x, box.min.y}, hi[2] = {box.max.x, box.max.y};
    for (int axis = 0; axis < 2; ++axis) {
        // Dividing by zero would yield NaN for an origin exactly on an edge, so a ray that does
        // not move on this axis is judged by position alone.
        if (d[axis] == 0) {
            if (o[axis] < lo[axis] || o[axis] > hi[axis]) return std::nullopt;
            continue;
        }
        float t1 = (lo[axis] - o[axis]) / d[axis], t2 = (hi[axis] - o[axis]) / d[axis];
        if (t1 > t2) std::swap(t1, t2);
        tMin = std::max(tMin, t1);
        tMax = std::min(tMax, t2);
        if (tMin > tMax) return std::nullopt;
    }
    return tMin;
}
}  // namespace

void BoxCollider::OnCreate() { Enrolled(*this).push_back(this); }

void BoxCollider::OnDestroyed() { std::erase(Enrolled(*this), this); }

BoxCollider* Physics::RayCast(Vec2 origin, Vec2 direction) { return RayCast(Engine::Current(), origin, direction); }

BoxCollider* Physics::ColliderAt(Vec2 point) { return ColliderAt(Engine::Current(), point); }

BoxCollider* Physics::RayCast(const Engine& engine, Vec2 origin, Vec2 direction) {
    if (direction.x == 0 && direction.y == 0) return nullptr;
    BoxCollider* nearest = nullptr;
    float best = std::numeric_limits<float>::infinity();
    ForEachLiveCollider(engine, [&](BoxCollider* collider) {
        BoxCollider::Box box = collider->WorldBox();
        if (box.Contains(origin)) return;
        // Strictly less, so of boxes entered at equal distance the one made first wins.
        if (auto t = Entry(box, origin, direction); t && *t < best) {
            best = *t;
            nearest = collider;
        }
    });
    return nearest;
}

BoxCollider* Physics::ColliderAt(const Engine& engine, Vec2 point) {
    BoxCollider* found = nullptr;
    ForEachLiveCollider(engine, [&](BoxCollider* collider) {
        // Where boxes overlap, the one made first is kept.
        if (!found && collider->WorldBox().Contains(point)) found = collider;
    });
    return found;
}
