// The board's art: the tile kinds, the highlight that flies to the timer bar, the bar itself
// and its marker. Every kind has its own colour and its own outline, so that a player who
// cannot tell the colours apart still tells the kinds apart by shape.
#include <array>

#include "backends/shared/Art.h"

using namespace shapes;

namespace {
struct Kind {
    std::uint32_t colour;
    Shape (*shape)();
};

Shape RoundGem() { return Circle({0, 0}, 0.80f); }
Shape SquareGem() { return Box({0, 0}, {0.68f, 0.68f}, 0.2f); }
Shape StarGem() { return Grow(Star({0, -0.02f}, 0.84f, 0.42f, 5), 0.06f); }
Shape TriangleGem() { return Grow(RegularPolygon({0, -0.14f}, 0.80f, 3), 0.08f); }
Shape DiamondGem() { return Grow(Polygon({{0, 0.86f}, {0.66f, 0}, {0, -0.86f}, {-0.66f, 0}}), 0.05f); }
Shape HexagonGem() { return Grow(RegularPolygon({0, 0}, 0.80f, 6), 0.04f); }
Shape CrossGem() { return Union(Box({0, 0}, {0.27f, 0.80f}, 0.12f), Box({0, 0}, {0.80f, 0.27f}, 0.12f)); }
Shape MoonGem() { return Subtract(Circle({0, 0}, 0.82f), Circle({0.38f, 0.28f}, 0.58f)); }

// Red circle, orange square, yellow star, green triangle, blue diamond, purple cross, and
// two spare kinds for bigger boards: a cyan hexagon and a pink crescent.
const std::array<Kind, art::kTileKinds> kKinds{{
    {0xE8394A, RoundGem},
    {0xF77A1E, SquareGem},
    {0xFFD83A, StarGem},
    {0x43B649, TriangleGem},
    {0x3488E6, DiamondGem},
    {0x9B55D6, CrossGem},
    {0x22BFC4, HexagonGem},
    {0xF06EB0, MoonGem},
}};

// A glossy sweet: a soft drop shadow, a body lit from above, a darker rim, an inner facet,
// a gloss on the upper half and a small glint.
void Gem(Picture& p, const Shape& shape, Rgba base) {
    p.Glow(Move(shape, {0, -0.08f}), 0.14f, Rgba{0, 0, 0, 0.35f});
    p.Fill(shape, Vertical(base.Lit(0.30f), base.Lit(-0.35f), 0.9f, -0.9f));
    p.Stroke(shape, 0.07f, base.Lit(-0.45f));
    Shape inner = Grow(shape, -0.17f);
    p.Fill(inner, Vertical(base.Lit(0.18f), base.Lit(-0.12f), 0.7f, -0.7f));
    Shape gloss = Intersect(inner, Ellipse({-0.08f, 0.42f}, {0.62f, 0.34f}));
    p.Fill(gloss, Vertical(Rgba{1, 1, 1, 0.55f}, Rgba{1, 1, 1, 0.05f}, 0.75f, 0.1f));
    p.Fill(Ellipse({-0.33f, 0.36f}, {0.11f, 0.07f}), Rgba{1, 1, 1, 0.85f});
}
}  // namespace

namespace art {
void Tile(Picture& p, int kind) {
    const Kind& k = kKinds[static_cast<std::size_t>(kind % kTileKinds)];
    Gem(p, k.shape(), Rgba::Hex(k.colour));
}

// White, so that the highlight takes the colour its renderer gives it.
void Highlight(Picture& p) {
    p.Glow(Circle({0, 0}, 0.12f), 0.85f, Rgba{1, 1, 1, 0.55f});
    p.Fill(Grow(Star({0, 0}, 0.78f, 0.13f, 4), 0.02f), Rgba{1, 1, 1, 0.95f});
    p.Fill(Star({0, 0}, 0.42f, 0.09f, 4, 45), Rgba{1, 1, 1, 0.8f});
    p.Fill(Circle({0, 0}, 0.16f), Rgba{1, 1, 1, 1});
}

// A golden clock face where the highlights land.
void TimerMarker(Picture& p) {
    Rgba gold = Rgba::Hex(0xFFC93C);
    p.Glow(Circle({0, 0}, 0.55f), 0.45f, Rgba{1, 0.85f, 0.3f, 0.5f});
    p.Fill(Circle({0, 0}, 0.66f), Vertical(gold.Lit(0.4f), gold.Lit(-0.3f), 0.66f, -0.66f));
    p.Stroke(Circle({0, 0}, 0.66f), 0.08f, gold.Lit(-0.5f));
    p.Fill(Circle({0, 0}, 0.46f), Rgba::Hex(0xFFF6DA));
    Rgba hand = Rgba::Hex(0x7A4A12);
    p.Fill(Capsule({0, 0}, {0, 0.34f}, 0.055f), hand);
    p.Fill(Capsule({0, 0}, {0.24f, -0.1f}, 0.055f), hand);
    p.Fill(Circle({0, 0}, 0.08f), hand);
}

// The running clock: red on the left, where little time is left, through yellow to green.
void TimerFill(Picture& p) {
    Vec2 h = p.HalfSize();
    Shape bar = Box({0, 0}, h - Vec2{0.02f, 0.02f}, h.y);
    float w = h.x;
    Rgba red = Rgba::Hex(0xF0443A), yellow = Rgba::Hex(0xFFD23F), green = Rgba::Hex(0x5BD25A);
    p.Fill(bar, [=](Vec2 u) {
        float t = (u.x + w) / (2 * w);
        Rgba c = t < 0.35f ? Mix(red, yellow, t / 0.35f) : Mix(yellow, green, std::min(1.0f, (t - 0.35f) / 0.4f));
        return Mix(c.Lit(0.25f), c.Lit(-0.2f), std::clamp((h.y - u.y) / (2 * h.y), 0.0f, 1.0f));
    });
    Shape gloss = Intersect(bar, Box({0, h.y * 0.45f}, {h.x - h.y * 0.5f, h.y * 0.28f}, h.y * 0.28f));
    p.Fill(gloss, Rgba{1, 1, 1, 0.35f});
}

void TimerTrack(Picture& p) {
    Vec2 h = p.HalfSize();
    Shape bar = Box({0, 0}, h - Vec2{0.02f, 0.02f}, h.y);
    p.Fill(bar, Vertical(Rgba::Hex(0x1B1238, 0.85f), Rgba::Hex(0x33285E, 0.85f), h.y, -h.y));
    p.Stroke(bar, 0.05f, Rgba::Hex(0x0E0920, 0.9f));
}

// A glass shine laid over the bar: clear but for a soft highlight along its top, so that it
// reads as the bar's own gloss however much of it is filled.
void TimerOverlay(Picture& p) {
    Vec2 h = p.HalfSize();
    Shape shine = Box({0, h.y * 0.42f}, {h.x - h.y * 0.8f, h.y * 0.2f}, h.y * 0.2f);
    p.Fill(shine, Vertical(Rgba{1, 1, 1, 0.45f}, Rgba{1, 1, 1, 0.1f}, h.y * 0.62f, h.y * 0.22f));
}

// The tray the tiles sit in.
void BoardPanel(Picture& p) {
    Vec2 h = p.HalfSize();
    Shape tray = Box({0, 0}, h - Vec2{0.03f, 0.03f}, 0.12f);
    p.Glow(tray, 0.03f, Rgba{0, 0, 0, 0.3f});
    p.Fill(tray, Vertical(Rgba::Hex(0x1A1440, 0.72f), Rgba::Hex(0x120C30, 0.78f), h.y, -h.y));
    p.Stroke(tray, 0.015f, Rgba{1, 1, 1, 0.35f});
}
}  // namespace art
