/*
 * Builds UI objects in the active scene from code: CreateRoot makes a canvas root, and the
 * builders hang pictures, labels, panels and buttons below a parent the caller passes. Panel and
 * ButtonObject both start from Image and add one component to it. The functions keep no state
 * between calls, so a caller holds on to what it gets back and ends it with Remove.
 */
#include "services/standin/Overlay.h"

#include <algorithm>

#include "engine/Engine.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/FitInsideLayout.h"
#include "engine/ui/LayoutRect.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/UiImage.h"

namespace overlay {

Scene* ActiveScene() { return Engine::Exists() ? Engine::Current().Scenes().Active() : nullptr; }

SceneObject* CreateRoot(const std::string& name) {
    Scene* scene = ActiveScene();
    if (!scene) return nullptr;
    SceneObject& root = scene->CreateObject(name);
    root.Add<Canvas>();
    return &root;
}

Vec2 CanvasSize() {
    // Needs a running engine: unlike ActiveScene, this does not ask Engine::Exists() first.
    Engine& engine = Engine::Current();
    float scale = engine.CanvasScale();
    // The canvas's origin is the centre of the part of the screen the layout fills, which a
    // banner or the platform's insets move off the screen's own: twice the farther edge.
    const ScreenArea area = engine.LayoutArea();
    const float w = static_cast<float>(engine.ScreenWidth()), h = static_cast<float>(engine.ScreenHeight());
    // On a screen 1000 pixels wide with centre.x 450 and scale 2, the farther edge is 550 pixels
    // away, so the width is 2 * 550 / 2 = 550 units. A centred object of that size reaches both
    // edges.
    return {2 * std::max(area.centre.x, w - area.centre.x) / scale, 2 * std::max(area.centre.y, h - area.centre.y) / scale};
}

SceneObject& Image(SceneObject& parent, const std::string& name, Vec3 position, Vec2 size, const std::string& sprite,
                   Color color, bool blocksPointer) {
    SceneObject& object = parent.GetScene().CreateObject(name, &parent);
    object.localPosition = position;
    object.Add<LayoutRect>().size = size;
    auto& image = object.Add<UiImage>();
    image.sprite = sprite.empty() ? nullptr : Sprite::Named(sprite);
    image.color = color;
    image.blocksPointer = blocksPointer;
    return object;
}

SceneObject& Label(SceneObject& parent, const std::string& name, Vec3 position, const std::string& text, float fontSize,
                   Color color) {
    SceneObject& object = parent.GetScene().CreateObject(name, &parent);
    object.localPosition = position;
    auto& label = object.Add<TextLabel>();
    label.text = text;
    label.fontSize = fontSize;
    label.color = color;
    return object;
}

SceneObject& Panel(SceneObject& parent, const std::string& name, Vec2 size, const std::string& sprite, Color color) {
    SceneObject& panel = Image(parent, name, {}, size, sprite, color);
    // Fit() comes after Image has given the panel its parent and its size.
    panel.Add<FitInsideLayout>().Fit();
    return panel;
}

Button& ButtonObject(SceneObject& parent, const std::string& name, Vec3 position, Vec2 size, const std::string& sprite) {
    SceneObject& object = Image(parent, name, position, size, sprite);
    return object.Add<Button>();
}

SceneObject* FindBelow(SceneObject& root, const std::string& name) {
    if (root.name == name) return &root;
    // The search goes depth first: a match deep under an earlier child wins over a later direct
    // child.
    for (SceneObject* child : root.Children())
        if (SceneObject* found = FindBelow(*child, name)) return found;
    return nullptr;
}

void Remove(Ref<SceneObject>& object) {
    // Without an engine every scene is gone already.
    if (Engine::Exists() && object) object->GetScene().Destroy(*object);
    // The parameter is the caller's own reference, so a second Remove finds it null and destroys
    // nothing.
    object = nullptr;
}

}  // namespace overlay
