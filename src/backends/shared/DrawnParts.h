#pragma once
// The components that drawing and the camera look at, found in one pass over an object's
// components. What a component is depends only on its type, so each type is worked out
// once (a few casts) and remembered; a frame then costs one type look-up per component
// instead of a failed cast for every kind asked about.
#include <memory>
#include <typeinfo>
#include <unordered_map>
#include <vector>

class SceneObject;
class Component;
class UiImage;
class TextLabel;
class LayoutRect;
class Button;
class AnimatedButton;
class Canvas;
class SpriteRenderer;

struct DrawnParts {
    // The first of each kind, as SceneObject::Find would give.
    const UiImage* image = nullptr;
    const TextLabel* label = nullptr;
    const LayoutRect* rect = nullptr;
    const Button* button = nullptr;  // an animated button too
    const AnimatedButton* animated = nullptr;
    const Canvas* canvas = nullptr;
};

class PartFinder {
public:
    DrawnParts Of(const SceneObject& object);
    // Every sprite renderer of the object, in its order.
    template <class Visit>
    void ForEachSpriteRenderer(const SceneObject& object, Visit visit);

private:
    enum Kind : unsigned { kImage = 1, kLabel = 2, kRect = 4, kButton = 8, kAnimated = 16, kCanvas = 32, kSprite = 64 };
    unsigned KindsOf(const Component& component);
    const std::vector<std::unique_ptr<Component>>& ComponentsOf(const SceneObject& object) const;
    static const SpriteRenderer* AsSpriteRenderer(const Component* component);

    // By the address of the type's description, which is one per type in the program; the
    // few types of a scene's many objects are answered from a small table in front.
    std::unordered_map<const std::type_info*, unsigned> known_;
    struct Recent {
        const std::type_info* type = nullptr;
        unsigned kinds = 0;
    };
    Recent recent_[16];
};

template <class Visit>
void PartFinder::ForEachSpriteRenderer(const SceneObject& object, Visit visit) {
    for (const auto& component : ComponentsOf(object))
        if (KindsOf(*component) & kSprite) visit(AsSpriteRenderer(component.get()));
}
