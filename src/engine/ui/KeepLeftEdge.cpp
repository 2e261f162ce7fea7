/*
 * Sets local x from the two widths each frame; both rectangles are centred, so 40 inside 100 moves
 * to -30.
 */
#include "engine/ui/KeepLeftEdge.h"

#include "engine/SceneObject.h"
#include "engine/ui/LayoutRect.h"

void KeepLeftEdge::OnFrame() {
    const LayoutRect* own = Object().Find<LayoutRect>();
    const SceneObject* parent = Object().Parent();
    const LayoutRect* parentRect = parent ? parent->Find<LayoutRect>() : nullptr;
    if (!own || !parentRect) return;
    Object().localPosition.x = (own->size.x - parentRect->size.x) * 0.5f;
}
