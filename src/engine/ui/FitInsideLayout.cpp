/*
 * Sets the object's scale each frame from the layout's size in canvas units; 1200 wide in a layout
 * of 1000 with 0.04 room gives 960 / 1200 = 0.8.
 */
#include "engine/ui/FitInsideLayout.h"

#include <algorithm>

#include "engine/Engine.h"
#include "engine/SceneObject.h"
#include "engine/ui/LayoutRect.h"

void FitInsideLayout::Fit() {
    const LayoutRect* rect = Object().Find<LayoutRect>();
    if (!rect || rect->size.x <= 0 || rect->size.y <= 0) return;
    const Engine& engine = Engine::Current();
    const Vec2 layout = engine.LayoutArea().size / engine.CanvasScale() * (1 - room);
    const float scale = std::min({1.0f, layout.x / rect->size.x, layout.y / rect->size.y});
    Object().localScale = {scale, scale, 1};
}
