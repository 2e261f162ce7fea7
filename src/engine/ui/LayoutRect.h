#pragma once
// The rectangle of a UI element or of a laid-out object: a size in its object's local units,
// centred on the object. The object's scale applies on top.
#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/SceneObject.h"

class LayoutRect : public Clonable<LayoutRect> {
public:
    Vec2 size{100, 100};

    Vec2 WorldSize() const {
        Vec3 scale = Object().WorldScale();
        return {size.x * scale.x, size.y * scale.y};
    }
    bool ContainsWorldPoint(Vec2 p) const {
        Vec2 center = Object().WorldPosition().XY();
        Vec2 half = WorldSize() * 0.5f;
        return p.x >= center.x - half.x && p.x <= center.x + half.x && p.y >= center.y - half.y &&
               p.y <= center.y + half.y;
    }
};
