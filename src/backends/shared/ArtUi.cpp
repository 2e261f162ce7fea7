// The interface's art: button faces and their icons, hearts, panels, the title, logos and
// the banner. Faces are bright and glossy with a shadow beneath; icons are white on them.
#include <algorithm>
#include <cmath>

#include "backends/shared/Art.h"

using namespace shapes;

namespace {
using art::Icon;

// An icon drawn in -1..1 placed at centre with half-size k (units of the picture).
Shape Place(Shape icon, Vec2 centre, float k) {
    // Dividing the point by k scales the icon up; multiplying the result by k turns the distance
    // back into units of the picture, so a later Grow or Stroke keeps its true width. The icon is
    // captured by value because the returned shape outlives this call.
    return [=](Vec2 p) { return icon((p - centre) / k) * k; };
}

// The tip is the exact end point and the base lies `size` behind it, 1.5 times `size` across. The
// direction may have any length but zero, since it is divided by its length.
Shape ArrowHead(Vec2 tip, Vec2 direction, float size) {
    Vec2 d = direction / direction.Length();
    Vec2 n{-d.y, d.x};
    Vec2 back = tip - d * size;
    return Polygon({tip, back + n * (size * 0.75f), back - n * (size * 0.75f)});
}

Shape Speaker() {
    return Grow(Polygon({{-0.78f, 0.26f}, {-0.4f, 0.26f}, {0.02f, 0.66f}, {0.02f, -0.66f}, {-0.4f, -0.26f}, {-0.78f, -0.26f}}),
                0.04f);
}

Shape Note() {
    Shape heads = Union(Ellipse({-0.42f, -0.5f}, {0.3f, 0.22f}), Ellipse({0.4f, -0.34f}, {0.3f, 0.22f}));
    // Each stem's right edge meets the right edge of its head: -0.42 + 0.3 and -0.19 + 0.07 both
    // give -0.12. The beam runs from -0.26 to 0.7, the outer edges of the two stems, so moving a
    // head means moving all three.
    Shape stems = Union(Box({-0.19f, 0.08f}, {0.07f, 0.58f}), Box({0.63f, 0.24f}, {0.07f, 0.58f}));
    Shape beam = Polygon({{-0.26f, 0.66f}, {0.7f, 0.86f}, {0.7f, 0.58f}, {-0.26f, 0.38f}});
    return Union(Union(heads, stems), beam);
}

Shape IconShape(Icon icon) {
    switch (icon) {
        case Icon::Play: return Grow(Polygon({{-0.42f, 0.66f}, {-0.42f, -0.66f}, {0.7f, 0}}), 0.1f);
        case Icon::Replay: {
            // Must equal the arc's start plus its sweep, 60 + 280, or the arrow head comes away
            // from the arc's end.
            float end = 340;
            float rad = end * 3.14159265f / 180.0f;
            Vec2 at{std::cos(rad) * 0.58f, std::sin(rad) * 0.58f};
            Vec2 along{-std::sin(rad), std::cos(rad)};  // the way the arc turns at its end
            // The tip lies 0.32 past the arc's end and the head is 0.48 long, so its base sits
            // 0.16 behind that end and overlaps the stroke without a gap.
            return Union(Arc({0, 0}, 0.58f, 0.24f, 60, 280), ArrowHead(at + along * 0.32f, along, 0.48f));
        }
        case Icon::Home: {
            Shape roof = Grow(Polygon({{-0.86f, 0.02f}, {0, 0.8f}, {0.86f, 0.02f}}), 0.04f);
            Shape body = Box({0, -0.36f}, {0.56f, 0.44f}, 0.06f);
            return Subtract(Union(roof, body), Box({0, -0.5f}, {0.17f, 0.32f}, 0.06f));
        }
        case Icon::Music: return Note();
        case Icon::Sound:
            return Union(Speaker(), Union(Arc({0.06f, 0}, 0.4f, 0.13f, -48, 96), Arc({0.06f, 0}, 0.72f, 0.13f, -50, 100)));
        case Icon::Shuffle: {
            // Two paths that swap lanes, each ending in an arrow on the right.
            auto lane = [](float from, float to) {
                // The shaft stops at 0.5, just past the arrow head's base at 0.9 - 0.42 = 0.48, so
                // the two join while the point stays sharp.
                Shape path = Union(Capsule({-0.82f, from}, {-0.36f, from}, 0.1f),
                                   Union(Capsule({-0.36f, from}, {0.22f, to}, 0.1f), Capsule({0.22f, to}, {0.5f, to}, 0.1f)));
                return Union(path, ArrowHead({0.9f, to}, {1, 0}, 0.42f));
            };
            return Union(lane(0.5f, -0.5f), lane(-0.5f, 0.5f));
        }
        case Icon::Leaderboard: {
            Shape bars = Union(Box({0, -0.25f}, {0.26f, 0.55f}, 0.06f),
                               Union(Box({-0.6f, -0.42f}, {0.24f, 0.38f}, 0.06f), Box({0.6f, -0.5f}, {0.24f, 0.3f}, 0.06f)));
            return Union(bars, Star({0, 0.6f}, 0.3f, 0.13f, 5));
        }
        case Icon::WatchAd: {
            Shape screen = Subtract(Box({0, 0.02f}, {0.86f, 0.6f}, 0.16f), Box({0, 0.02f}, {0.7f, 0.45f}, 0.08f));
            Shape play = Polygon({{-0.2f, 0.3f}, {-0.2f, -0.26f}, {0.32f, 0.02f}});
            return Union(Union(screen, play), Box({0, -0.72f}, {0.4f, 0.07f}, 0.07f));
        }
        case Icon::Close: return Union(Capsule({-0.56f, -0.56f}, {0.56f, 0.56f}, 0.17f), Capsule({-0.56f, 0.56f}, {0.56f, -0.56f}, 0.17f));
        case Icon::MoreApps: {
            Shape s;
            for (float x : {-0.4f, 0.4f})
                for (float y : {-0.4f, 0.4f}) {
                    Shape box = Box({x, y}, {0.3f, 0.3f}, 0.1f);
                    // The first box is taken as it is, because `s` holds no shape yet and could
                    // not be evaluated inside a Union.
                    s = s ? Union(s, box) : box;
                }
            return s;
        }
        // The arc starts at 122 degrees and sweeps 296, ending at 418, that is 58. This leaves a
        // gap of 64 degrees centred on the top, where the upright bar passes through.
        case Icon::Exit: return Union(Arc({0, -0.06f}, 0.62f, 0.19f, 122, 296), Capsule({0, 0.08f}, {0, 0.78f}, 0.1f));
        case Icon::Heart: return Heart({0, 0}, 1.2f);
        case Icon::Plus: return Union(Box({0, 0}, {0.17f, 0.7f}, 0.12f), Box({0, 0}, {0.7f, 0.17f}, 0.12f));
        case Icon::None: break;
    }
    // Distances are positive outside a shape, so this one is far outside everywhere and paints
    // nothing.
    return [](Vec2) { return 1e9f; };
}

Rgba FaceColour(Icon icon) {
    switch (icon) {
        case Icon::Play:
        case Icon::Replay: return Rgba::Hex(0x3CC45A);
        case Icon::Home: return Rgba::Hex(0x3C8CE7);
        case Icon::Music:
        case Icon::Sound: return Rgba::Hex(0x8E5BE0);
        case Icon::Shuffle: return Rgba::Hex(0xF7922B);
        case Icon::Leaderboard: return Rgba::Hex(0xF2B32A);
        case Icon::WatchAd: return Rgba::Hex(0xE5468F);
        case Icon::Close:
        case Icon::Exit: return Rgba::Hex(0xE2474C);
        case Icon::MoreApps: return Rgba::Hex(0x1FB0B4);
        case Icon::Heart: return Rgba::Hex(0xF0506E);
        case Icon::Plus: return Rgba::Hex(0x3CC45A);
        case Icon::None: break;
    }
    return Rgba::Hex(0x3C8CE7);
}

// Round for a square picture, a rounded bar for a wide or tall one.
Shape FaceShape(const Picture& p) {
    // The face sits 0.03 above the centre and keeps a margin, which leaves room for the shadow
    // below. A half-size of (1, 1) gives a circle of radius 0.9; (2, 1) gives a bar of half-size
    // 1.94 by 0.9 with corners of 0.63.
    Vec2 h = p.HalfSize();
    float aspect = h.x / h.y;
    if (aspect > 0.85f && aspect < 1.18f) return Circle({0, 0.03f}, std::min(h.x, h.y) - 0.1f);
    Vec2 half = h - Vec2{0.06f, 0.1f};
    return Box({0, 0.03f}, half, std::min(half.x, half.y) * 0.7f);
}

void DrawIcon(Picture& p, Icon icon, bool off, float size) {
    if (icon == Icon::None) return;
    Shape shape = Place(IconShape(icon), {0, 0.03f}, size);
    if (off) {
        // The slash is cut out of the icon slightly fatter and then added back, so a clear gap
        // separates the two. At size 0.5 the slash is 0.05 to each side of its line and the cut
        // 0.1, leaving 0.05 of gap. Adding it before the cut would remove it again.
        Shape slash = Place(Capsule({-0.8f, 0.8f}, {0.8f, -0.8f}, 0.1f), {0, 0.03f}, size);
        shape = Union(Subtract(shape, Grow(slash, 0.1f * size)), slash);
    }
    // The shadow uses the finished shape, slash and gap included, and has to be painted before the
    // white icon that lies over it.
    p.Fill(Move(shape, {0, -0.05f * size}), Rgba{0, 0, 0, 0.3f});
    p.Fill(shape, Rgba{1, 1, 1, 1});
}
}  // namespace

namespace art {
// Paints from back to front: shadow, face, rim, gloss, icon. A captioned face leaves the icon out
// to make room for the text, but the icon still chooses the colour.
void ButtonFace(Picture& p, Icon icon, bool off, bool captioned) {
    Rgba base = FaceColour(icon);
    if (off) base = Mix(base, Rgba::Hex(0x8A8A9A), 0.65f);
    Shape face = FaceShape(p);
    p.Glow(Move(face, {0, -0.07f}), 0.08f, Rgba{0, 0, 0, 0.35f});
    p.Fill(face, Vertical(base.Lit(0.3f), base.Lit(-0.25f), 1, -1));
    p.Stroke(face, 0.05f, base.Lit(-0.45f));
    Vec2 h = p.HalfSize();
    // The box covers heights from 0.05 to 0.95 of h.y, the upper half only, and the shrunken face
    // keeps the gloss off the rim.
    Shape gloss = Intersect(Grow(face, -0.09f), Box({0, h.y * 0.5f}, {h.x, h.y * 0.45f}));
    p.Fill(gloss, Vertical(Rgba{1, 1, 1, 0.32f}, Rgba{1, 1, 1, 0.06f}, h.y, 0));
    if (!captioned) DrawIcon(p, icon, off, std::min(h.x, h.y) * 0.5f);
}

// With no face around it the icon can take 0.9 of the shorter half-size, against 0.5 on a button.
void IconOnly(Picture& p, Icon icon, bool off) { DrawIcon(p, icon, off, std::min(p.HalfSize().x, p.HalfSize().y) * 0.9f); }

void Heart(Picture& p, bool full) {
    // The qualifier is needed: inside this namespace a bare Heart finds the function being
    // defined, not the shape. Full and empty hearts share this outline, so one can replace the
    // other without a shift.
    Shape heart = shapes::Heart({0, 0.02f}, 1.45f);
    if (!full) {
        p.Fill(heart, Rgba::Hex(0x2A2250, 0.55f));
        p.Stroke(heart, 0.09f, Rgba::Hex(0xB8B0D8, 0.9f));
        return;
    }
    Rgba red = Rgba::Hex(0xF0384F);
    p.Glow(Move(heart, {0, -0.07f}), 0.1f, Rgba{0, 0, 0, 0.35f});
    p.Fill(heart, Vertical(red.Lit(0.3f), red.Lit(-0.3f), 0.8f, -0.8f));
    p.Stroke(heart, 0.07f, red.Lit(-0.5f));
    // The highlight is clipped to a smaller heart so that it never runs over the dark rim.
    p.Fill(Intersect(Grow(heart, -0.14f), Ellipse({-0.3f, 0.35f}, {0.3f, 0.2f})), Rgba{1, 1, 1, 0.55f});
}

// Deep violet with a gold rim, so that the light captions the scenes put on it read well.
void Panel(Picture& p) {
    Vec2 h = p.HalfSize();
    Shape card = Box({0, 0}, h - Vec2{0.05f, 0.05f}, 0.16f);
    p.Glow(Move(card, {0, -0.03f}), 0.06f, Rgba{0, 0, 0, 0.45f});
    p.Fill(card, Vertical(Rgba::Hex(0x6A45C2), Rgba::Hex(0x3A2478), h.y, -h.y));
    p.Stroke(card, 0.045f, Rgba::Hex(0xFFC93C));
    p.Stroke(Grow(card, -0.07f), 0.012f, Rgba{1, 1, 1, 0.3f});
    // The box's lower edge is at 0.62 - 0.32 = 0.3 of h.y, exactly where the gradient below
    // reaches zero alpha, so the sheen fades out without a visible edge. Change the two together.
    Shape sheen = Intersect(Grow(card, -0.08f), Box({0, h.y * 0.62f}, {h.x, h.y * 0.32f}));
    p.Fill(sheen, Vertical(Rgba{1, 1, 1, 0.14f}, Rgba{1, 1, 1, 0.0f}, h.y, h.y * 0.3f));
}

void TitleRibbon(Picture& p) {
    Vec2 h = p.HalfSize();
    Rgba pink = Rgba::Hex(0xFF5E8A), orange = Rgba::Hex(0xFFA63C);
    Shape ribbon = Box({0, 0}, h - Vec2{0.08f, 0.12f}, 0.35f);
    p.Glow(Move(ribbon, {0, -0.08f}), 0.1f, Rgba{0, 0, 0, 0.35f});
    p.Fill(ribbon, Vertical(orange.Lit(0.2f), pink, h.y, -h.y));
    p.Stroke(ribbon, 0.07f, Rgba::Hex(0x8A2050));
    p.Fill(Intersect(Grow(ribbon, -0.1f), Box({0, h.y * 0.5f}, {h.x, h.y * 0.4f})), Rgba{1, 1, 1, 0.25f});
}

// A plate with three sweets on it: gold-rimmed for the first logo, silver for the second.
// On a square picture it is a round badge, on a wide one a rounded bar.
void Logo(Picture& p, bool second) {
    Vec2 h = p.HalfSize();
    float r = std::min(h.x, h.y) * 0.9f;
    // Pictures only a little wider than tall still get the round badge: a half-size of (1.3, 1)
    // gives a circle of radius 0.9, while (2, 1) gives a bar of half-size 1.92 by 0.9.
    bool wide = h.x > h.y * 1.4f;
    Shape plate = wide ? Box({0, 0}, {h.x - 0.08f, r}, r * 0.55f) : Circle({0, 0}, r);
    Rgba rim = second ? Rgba::Hex(0xC9D3E6) : Rgba::Hex(0xFFC93C);
    p.Glow(Move(plate, {0, -0.06f}), 0.1f, Rgba{0, 0, 0, 0.35f});
    // The whole plate is filled in the rim colour first; the smaller violet plate painted over it
    // leaves a ring 0.18 * r wide showing as the rim.
    p.Fill(plate, Vertical(rim.Lit(0.35f), rim.Lit(-0.35f), r, -r));
    p.Fill(Grow(plate, -0.18f * r), Vertical(Rgba::Hex(0x5A34B0), Rgba::Hex(0x24145E), r, -r));
    // Shading and highlight are placed relative to the plate, not to each sweet, so the light
    // falls at the same height on all three.
    auto gem = [&](Shape s, std::uint32_t colour) {
        Rgba c = Rgba::Hex(colour);
        p.Fill(s, Vertical(c.Lit(0.3f), c.Lit(-0.3f), r * 0.5f, -r * 0.5f));
        p.Stroke(s, 0.04f * r, c.Lit(-0.5f));
        p.Fill(Intersect(s, Ellipse({0, r * 0.28f}, {h.x, r * 0.18f})), Rgba{1, 1, 1, 0.3f});
    };
    // On a bar with half-size (2, 1), r is 0.9, the step min(1.1, 1.35) = 1.1 and the size 0.468.
    // On the round badge the sweets stand closer than their widths, so they overlap and the order
    // of the calls below decides which lies on top.
    float step = wide ? std::min(h.x * 0.55f, r * 1.5f) : r * 0.42f;
    float size = wide ? r * 0.52f : r * 0.3f;
    gem(Circle({-step, 0}, size * 0.85f), 0xE8394A);
    gem(Grow(Star({0, 0}, size * 1.15f, size * 0.55f, 5), 0.02f * r), 0xF5C824);
    gem(Grow(Polygon({{step, size}, {step + size * 0.8f, 0}, {step, -size}, {step - size * 0.8f, 0}}), 0.02f * r), 0x3488E6);
}

void Banner(Picture& p) {
    Vec2 h = p.HalfSize();
    Shape strip = Box({0, 0}, h, 0.0f);
    p.Fill(strip, Vertical(Rgba::Hex(0x2A2A3A, 0.95f), Rgba::Hex(0x15151F, 0.95f), h.y, -h.y));
    p.Fill(Box({0, h.y - 0.03f}, {h.x, 0.03f}), Rgba::Hex(0xFFC93C, 0.9f));
    // Placed from the left edge, not the centre, so it keeps its place on a banner of any width:
    // it spans 0.17 to 0.93 from that edge.
    Shape badge = Box({-h.x + 0.55f, 0}, {0.38f, 0.3f}, 0.1f);
    p.Fill(badge, Rgba::Hex(0xFFC93C));
}

// A name we have no picture for: a neat rounded panel, white so that its colour tints it.
void PlainPanel(Picture& p) {
    Vec2 h = p.HalfSize();
    Shape panel = Box({0, 0}, h - Vec2{0.02f, 0.02f}, 0.3f);
    p.Fill(panel, Vertical(Rgba{1, 1, 1, 1}, Rgba{0.86f, 0.86f, 0.9f, 1}, h.y, -h.y));
    p.Stroke(panel, 0.03f, Rgba{0, 0, 0, 0.18f});
}

void Solid(Picture& p) {
    // Every point counts as deep inside, so the fill reaches the whole picture, corners and edges
    // included.
    p.Fill([](Vec2) { return -1e9f; }, Rgba{1, 1, 1, 1});
}
}  // namespace art
