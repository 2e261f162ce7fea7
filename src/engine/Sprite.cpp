/*
 * Shares one Sprite per name and works out where a renderer's picture is centred.
 */
#include "engine/Sprite.h"

#include <map>

#include "engine/SceneObject.h"

const Sprite* Sprite::Named(const std::string& name, Vec2 naturalSize) {
    static std::map<std::string, std::unique_ptr<Sprite>> sprites;
    auto& slot = sprites[name];
    // Only a name's first call sets its size.
    if (!slot) slot = std::make_unique<Sprite>(name, naturalSize);
    return slot.get();
}

Vec2 SpriteRenderer::DrawnPosition() const { return Object().WorldPosition().XY() + drawOffset; }
