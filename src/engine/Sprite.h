#pragma once
// Sprites are pictures, compared by identity: two tiles show the same kind when their renderers
// point at the same Sprite. Sprites live for the whole run, so pointers to them never dangle.
#include <memory>
#include <string>

#include "engine/Component.h"
#include "engine/Math.h"

class Sprite {
public:
    explicit Sprite(std::string name, Vec2 naturalSize = {100, 100}) : name_(std::move(name)), size_(naturalSize) {}
    const std::string& Name() const { return name_; }
    Vec2 NaturalSize() const { return size_; }

    // The one sprite of this name for the whole run (made on first use).
    static const Sprite* Named(const std::string& name, Vec2 naturalSize = {100, 100});

private:
    std::string name_;
    Vec2 size_;
};

// Draws a sprite at its object's world position, sized by the object's world scale times the
// sprite's natural size, tinted by colour. No sprite: nothing drawn.
class SpriteRenderer : public Clonable<SpriteRenderer> {
public:
    const Sprite* sprite = nullptr;
    Color color = Colors::White;
    int order = 0;  // higher draws later (on top)

    // How the picture strays from its object, for motion only the eye sees: a tile sliding in
    // from the cell it left, a hint's pulse. Positions, ray casts and input ignore these.
    Vec2 drawOffset{};     // world units from the object's position
    float drawScale = 1;   // times the object's size
    float drawAlpha = 1;   // times the colour's alpha

    // Where the picture's centre is drawn, in world units.
    Vec2 DrawnPosition() const;
};
