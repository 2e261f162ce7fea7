#include "board/EffectTile.h"

#include "engine/Sprite.h"

void EffectTile::PrepareAtLayout() {
    auto* renderer = Object().Find<SpriteRenderer>();
    originPos = Object().localPosition;
    originScale = Object().localScale;
    if (renderer) {
        originColor = renderer->color;
        renderer->color = Colors::Clear;
    }
}
