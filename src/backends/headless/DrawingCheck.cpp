/*
 * Goes through a frame's drawing operations in order and returns a sentence about the first that
 * breaks a rule, or nothing. The names the scene shows are gathered first into two sets; each
 * operation then has its place tested, and its texture's name looked up in the set its prefix
 * picks.
 */
#include "backends/headless/DrawingCheck.h"

#include <cmath>

#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/UiImage.h"

namespace {
// The trailing space belongs to the prefix: "sprite gem" leaves "gem" to look up.
const std::string kSprite = "sprite ";
const std::string kText = "text ";

bool StartsWith(const std::string& text, const std::string& prefix) { return text.compare(0, prefix.size(), prefix) == 0; }
}  // namespace

void DrawingCheck::FindShown(const Scene& scene) {
    sprites_.clear();
    texts_.clear();
    for (const auto& object : scene.Objects()) {
        if (object->IsDestroyed() || !object->IsActive()) continue;
        // One object may add several sprites: those of its renderers, and its image's.
        parts_.ForEachSpriteRenderer(*object, [&](const SpriteRenderer* renderer) {
            if (renderer->sprite) sprites_.insert(renderer->sprite->Name());
        });
        DrawnParts parts = parts_.Of(*object);
        if (parts.image && parts.image->sprite) sprites_.insert(parts.image->sprite->Name());
        if (parts.label) texts_.insert(parts.label->text);
    }
}

std::optional<std::string> DrawingCheck::Check(const DrawList& drawing, const Scene* scene, const DrawnNameOf& nameOf) {
    // Cleared here too, because without a scene FindShown is not called and the last check's names
    // would still count as shown.
    sprites_.clear();
    texts_.clear();
    if (scene) FindShown(*scene);
    PixelRect screen{0, 0, drawing.width, drawing.height};
    for (std::size_t i = 0; i < drawing.ops.size(); ++i) {
        const DrawOp& op = drawing.ops[i];
        std::string name = op.texture ? nameOf(op.texture) : "a rectangle";
        auto fault = [&](const char* what) {
            return "drawing " + std::to_string(i) + " (" + (name.empty() ? "a picture" : name) + ") " + what;
        };
        const PixelRectF& t = op.target;
        // An infinite width would pass the test for an empty rectangle below, so this comes first.
        if (!std::isfinite(t.x) || !std::isfinite(t.y) || !std::isfinite(t.w) || !std::isfinite(t.h))
            return fault("has no finite place");
        if (!(t.w > 0) || !(t.h > 0)) return fault("covers nothing");
        if (!Intersects(op.Pixels(), screen)) return fault("lies off the screen");
        if (!op.texture) continue;
        if (name.empty()) return fault("is not a picture the back end keeps");
        // A name with neither prefix, such as "backdrop", passes without being looked up.
        if (StartsWith(name, kSprite) && !sprites_.count(name.substr(kSprite.size())))
            return fault("is shown by no object in the scene");
        if (StartsWith(name, kText) && !texts_.count(name.substr(kText.size())))
            return fault("is the text of no label in the scene");
    }
    return std::nullopt;
}
