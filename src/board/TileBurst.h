#pragma once
// A cleared tile's burst: its kind swells and fades where it stood, drawn by a child of the
// tile so that the cell itself is already empty, as the rules left it.
#include "engine/Component.h"
#include "engine/SceneObject.h"
#include "engine/Sprite.h"

class TileBurst : public Clonable<TileBurst> {
public:
    static constexpr double SECONDS = 0.3;
    static constexpr float GROWTH = 0.6f;  // of the tile's size, by the end

    void Start(const Sprite* kind);
    void OnFrame() override;

private:
    Ref<SpriteRenderer> renderer_;  // its own, found at the first burst
    double startedAt_ = -1;
};
