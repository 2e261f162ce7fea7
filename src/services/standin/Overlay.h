#pragma once
// What the stand-in services draw over the game: a UI root of its own, laid after the scene's
// UI so that it draws on top and takes presses first, in the same canvas units.
#include <string>

#include "engine/Math.h"
#include "engine/SceneObject.h"

class Button;
class Scene;

namespace overlay {

// The active scene, or null when none is loaded.
Scene* ActiveScene();
// A new root with a canvas in the active scene; null when no scene is loaded.
SceneObject* CreateRoot(const std::string& name);
// The visible canvas area in canvas units.
Vec2 CanvasSize();

SceneObject& Image(SceneObject& parent, const std::string& name, Vec3 position, Vec2 size, const std::string& sprite,
                   Color color = Colors::White, bool blocksPointer = false);
SceneObject& Label(SceneObject& parent, const std::string& name, Vec3 position, const std::string& text, float fontSize,
                   Color color = Colors::White);
// A panel standing over the scene, centred, shrunk to keep inside the layout on any screen.
SceneObject& Panel(SceneObject& parent, const std::string& name, Vec2 size, const std::string& sprite, Color color);
Button& ButtonObject(SceneObject& parent, const std::string& name, Vec3 position, Vec2 size, const std::string& sprite);
// The first object of that name at or below root.
SceneObject* FindBelow(SceneObject& root, const std::string& name);
// Destroys the object if it still exists and clears the reference.
void Remove(Ref<SceneObject>& object);

}  // namespace overlay
