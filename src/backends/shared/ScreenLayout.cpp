/*
 * Fits the output to the 1280 x 1920 reference and points the world camera. VirtualScreenFor gives
 * the screen size; Place starts from the canvas scale the engine reports and only ever lowers it,
 * so that world rectangles stay in view.
 */
#include "backends/shared/ScreenLayout.h"

#include <algorithm>
#include <cmath>

#include "engine/Engine.h"
#include "engine/Scene.h"
#include "engine/ui/LayoutRect.h"

namespace {
// The layout every scene is designed on.
constexpr Vec2 kReference{1280, 1920};
}  // namespace

Vec2 VirtualScreenFor(int pixelWidth, int pixelHeight) {
    float w = static_cast<float>(std::max(1, pixelWidth)), h = static_cast<float>(std::max(1, pixelHeight));
    // The larger ratio wins, so neither side falls below the reference: 1000 x 1000 pixels give v
    // = 1.92 and a 1920 x 1920 screen.
    float v = std::max(kReference.x / w, kReference.y / h);
    return {std::round(w * v), std::round(h * v)};
}

void CameraPlacer::Place(Engine& engine) {
    float ppu = engine.CanvasScale();
    Vec2 half = engine.LayoutArea().size * 0.5f;
    if (Scene* scene = engine.Scenes().Active()) {
        canvasRoots_.clear();
        for (const SceneObject* root : scene->Roots())
            if (parts_.Of(*root).canvas) canvasRoots_.push_back(root);
        for (const auto& object : scene->Objects()) {
            const SceneObject* root = object.get();
            while (root->Parent()) root = root->Parent();
            // Objects under a canvas root are not in world units, so they must not shrink the
            // camera.
            if (std::find(canvasRoots_.begin(), canvasRoots_.end(), root) != canvasRoots_.end()) continue;
            const LayoutRect* rect = parts_.Of(*object).rect;
            if (!rect || object->IsDestroyed() || !object->IsActive()) continue;
            Vec2 c = object->WorldPosition().XY();
            Vec2 size = rect->WorldSize();
            // The camera sits at the origin, so the farther edge counts: centre 100 and width 1200
            // reach 700, and a half screen of 640 caps the scale at 0.914.
            float reachX = std::fabs(c.x) + std::fabs(size.x) * 0.5f, reachY = std::fabs(c.y) + std::fabs(size.y) * 0.5f;
            if (reachX > 0) ppu = std::min(ppu, half.x / reachX);
            if (reachY > 0) ppu = std::min(ppu, half.y / reachY);
        }
    }
    engine.cameraCenter = {0, 0};
    engine.pixelsPerUnit = ppu;
}
