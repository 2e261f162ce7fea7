/*
 * Sorts an object's components into the kinds that drawing asks for, using a bit mask for each
 * concrete type. KindsOf looks in the small table, then in the map, and only for a type new to
 * both runs the casts and stores the result. Of relies on that mask to use plain static casts.
 */
#include "backends/shared/DrawnParts.h"

#include <cstdint>
#include <iterator>

#include "engine/SceneObject.h"
#include "engine/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/LayoutRect.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/UiImage.h"

unsigned PartFinder::KindsOf(const Component& component) {
    const std::type_info& type = typeid(component);
    // The low bits of an address vary little because of alignment, so they are shifted away before
    // choosing a slot. Types that share a slot simply replace each other, and the map still
    // answers for both.
    Recent& recent = recent_[(reinterpret_cast<std::uintptr_t>(&type) >> 4) % std::size(recent_)];
    if (recent.type == &type) return recent.kinds;
    if (auto it = known_.find(&type); it != known_.end()) {
        recent = {&type, it->second};
        return it->second;
    }
    const Component* c = &component;
    // dynamic_cast also accepts derived types, so one component can carry several bits.
    unsigned kinds = (dynamic_cast<const UiImage*>(c) ? kImage : 0u) | (dynamic_cast<const TextLabel*>(c) ? kLabel : 0u) |
                     (dynamic_cast<const LayoutRect*>(c) ? kRect : 0u) | (dynamic_cast<const Button*>(c) ? kButton : 0u) |
                     (dynamic_cast<const AnimatedButton*>(c) ? kAnimated : 0u) | (dynamic_cast<const Canvas*>(c) ? kCanvas : 0u) |
                     (dynamic_cast<const SpriteRenderer*>(c) ? kSprite : 0u);
    known_.emplace(&type, kinds);
    recent = {&type, kinds};
    return kinds;
}

// Defined here because the header only declares SceneObject, and its template needs the components
// without the full type.
const std::vector<std::unique_ptr<Component>>& PartFinder::ComponentsOf(const SceneObject& object) const {
    return object.Components();
}

const SpriteRenderer* PartFinder::AsSpriteRenderer(const Component* component) {
    return static_cast<const SpriteRenderer*>(component);
}

DrawnParts PartFinder::Of(const SceneObject& object) {
    DrawnParts parts;
    for (const auto& owned : object.Components()) {
        const Component* c = owned.get();
        unsigned kinds = KindsOf(*c);
        if (!kinds) continue;
        // Each kind's type was proven by a cast when it was first seen.
        if ((kinds & kImage) && !parts.image) parts.image = static_cast<const UiImage*>(c);
        if ((kinds & kLabel) && !parts.label) parts.label = static_cast<const TextLabel*>(c);
        if ((kinds & kRect) && !parts.rect) parts.rect = static_cast<const LayoutRect*>(c);
        if ((kinds & kButton) && !parts.button) parts.button = static_cast<const Button*>(c);
        if ((kinds & kAnimated) && !parts.animated) parts.animated = static_cast<const AnimatedButton*>(c);
        if ((kinds & kCanvas) && !parts.canvas) parts.canvas = static_cast<const Canvas*>(c);
    }
    return parts;
}
