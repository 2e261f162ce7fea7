#pragma once
// One cell of the board. The tile object never moves once laid out: kinds move between tiles
// as sprites. Match finding, marking and the swipe live here.
#include <array>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Sprite.h"

class Tile : public Clonable<Tile> {
public:
    void OnCreate() override;

    SpriteRenderer* Render() const { return render; }
    bool ToBeClear() const { return toBeClear; }
    void SetToBeClear(bool value) { toBeClear = value; }
    bool IsEmpty() const { return !render || !render->sprite; }

    int matchFoundCount = 0;

private:
    SpriteRenderer* render = nullptr;
    bool toBeClear = false;
    std::array<Vec2, 4> adjacentDirections{Vec2{0, 1}, Vec2{0, -1}, Vec2{-1, 0}, Vec2{1, 0}};
    bool matchFound = false;
    bool checkMatch = false;
    Vec3 originalPosition{};
};
