/*
 * Draws the board's moves as offsets, scales and alphas on the tiles' renderers, while the kinds
 * have already changed in BoardManager. Each cell has one Slide, saying how far from its cell the
 * kind it now holds is still drawn. The functions for swaps, drops, clears and deals write slides
 * and Show them at once; where something must move they also call Wake, and OnFrame then brings
 * the offsets to zero and turns its own frame work off when nothing moves. Offsets are world
 * distances between tiles, so they rely on the layout being in place.
 */
#include "board/BoardMotion.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "board/BoardManager.h"
#include "board/Tile.h"
#include "board/TileBurst.h"
#include "common/GameConfig.h"
#include "engine/Engine.h"
#include "engine/SceneObject.h"
#include "engine/Sprite.h"

namespace {
// Eases in and out: the slope is zero at both ends, and 0.25 gives 0.0625 * 2.5 = 0.156. The clamp
// holds the end value for a late frame.
float Smooth(float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

// A slide that must end within `seconds`, whatever is left of it.
float SpeedToEndWithin(Vec2 offset, double seconds) { return offset.Length() / static_cast<float>(seconds); }

// The no-line swap's 0.2 s: the first two fifths slide the kind in, the next fifth shakes it
// across the swap, the last two fifths slide it back towards the cell it will be returned to.
constexpr float kSlideIn = 0.4f, kShakeEnd = 0.6f;
}  // namespace

BoardManager* BoardMotion::Board() const {
    return FindKept(Object(), board_);
}

bool BoardMotion::Seen() { return Engine::Current().framesSeen; }

BoardMotion::Slide* BoardMotion::At(int x, int y) {
    BoardManager* board = Board();
    // Where nobody sees the board, no move is drawn: every call finds nothing to slide.
    if (!board || !Seen()) return nullptr;
    // A board of another size starts with fresh slides. Pointers got earlier from At die here, so
    // a caller may hold two only because the second call finds the size already right.
    if (slides_.Width() != board->xSize || slides_.Height() != board->ySize) slides_ = Grid<Slide>(board->xSize, board->ySize);
    return slides_.Contains(x, y) ? &slides_(x, y) : nullptr;
}

BoardMotion::Slide* BoardMotion::At(const Tile& tile) { return At(tile.CellX(), tile.CellY()); }

SpriteRenderer* BoardMotion::RendererAt(int x, int y) const {
    BoardManager* board = Board();
    Tile* tile = board ? board->FastTileAt(x, y) : nullptr;
    return tile ? tile->Render() : nullptr;
}

Vec2 BoardMotion::CellStep(int x, int y, int dx, int dy) const {
    SpriteRenderer* from = RendererAt(x, y);
    SpriteRenderer* to = RendererAt(x + dx, y + dy);
    if (!from || !to) return {};
    return to->Object().WorldPosition().XY() - from->Object().WorldPosition().XY();
}

void BoardMotion::Show(int x, int y, const Slide& slide) {
    SpriteRenderer* renderer = RendererAt(x, y);
    if (!renderer) return;
    renderer->drawOffset = slide.offset;
    renderer->drawScale = slide.pulse;
    // The alpha follows the distance left: with fadeFrom 100, an offset of 100 is invisible and
    // one of 25 is drawn at 0.75. Zero means no fade.
    renderer->drawAlpha = slide.fadeFrom > 0 ? std::clamp(1 - slide.offset.Length() / slide.fadeFrom, 0.0f, 1.0f) : 1;
}

void BoardMotion::Wake() { SetFrameWork(true); }

void BoardMotion::Swapped(const Tile& pressed, const Tile& other, bool madeLine) {
    Slide* p = At(pressed);
    Slide* o = At(other);
    if (!p || !o) return;
    Vec2 d = other.Object().WorldPosition().XY() - pressed.Object().WorldPosition().XY();
    // Each tile now shows the other's kind, drawn at first where that kind stood.
    *p = Slide{d, 0, 0, {}, -1, p->pulse};
    *o = Slide{d * -1, 0, 0, {}, -1, o->pulse};
    // A swap with a line lands within CLEAR_GAP, the wait before the clear pass empties the marked
    // cells. Without a line the speed stays 0 and the clock drives the offset through
    // NoLineOffset.
    if (madeLine) {
        p->speed = o->speed = SpeedToEndWithin(d, GameConfig::CLEAR_GAP);
    } else {
        p->home = d;
        o->home = d * -1;
        p->undoneFrom = o->undoneFrom = Time::Now();
    }
    Show(pressed.CellX(), pressed.CellY(), *p);
    Show(other.CellX(), other.CellY(), *o);
    Wake();
}

void BoardMotion::SwappedBack(const Tile& pressed, const Tile& other) {
    // The slide home ended as the kinds went back: both stand on their cells again.
    for (const Tile* tile : {&pressed, &other})
        if (Slide* s = At(*tile)) {
            *s = Slide{{}, 0, 0, {}, -1, s->pulse};
            // Shown here because OnFrame skips a slide that is at rest.
            Show(tile->CellX(), tile->CellY(), *s);
        }
}

// With home (100, 0), u = 0.2 gives 50, halfway in, and u = 0.8 gives 50 again on the way back.
// The shake between makes two full waves at right angles to the swap, starting and ending at zero,
// so the three parts join without a jump.
Vec2 BoardMotion::NoLineOffset(const Slide& slide, double now) const {
    float u = static_cast<float>((now - slide.undoneFrom) / Tile::SWAP_BACK_SECONDS);
    if (u < kSlideIn) return slide.home * (1 - Smooth(u / kSlideIn));
    if (u < kShakeEnd) {
        Vec2 across{-slide.home.y, slide.home.x};
        float wave = std::sin(2 * std::numbers::pi_v<float> * 2 * (u - kSlideIn) / (kShakeEnd - kSlideIn));
        return across * (NO_LINE_SHAKE * wave);
    }
    // Held at the far end until the rules undo the swap.
    return slide.home * Smooth((u - kShakeEnd) / (1 - kShakeEnd));
}

void BoardMotion::Dropped(int x, int y) {
    BoardManager* board = Board();
    if (!board || !At(x, y)) return;
    int top = board->ySize - 1;
    double now = Time::Now();
    for (int k = y; k <= top; ++k) {
        Slide next;
        if (k < top) {
            // The kinds have already moved down a row, so cell k takes over the slide of the cell
            // above plus one cell's step: a kind still 30 short of its old cell now starts 130
            // from its new one. Going upwards reads each slide before it is overwritten.
            next = slides_(x, k + 1);
            // A no-line slide is frozen where it stands and goes on as a plain one.
            if (next.undoneFrom >= 0) next.offset = NoLineOffset(next, now);
            next.undoneFrom = -1;
            next.offset = next.offset + CellStep(x, k, 0, 1);
        } else {
            // A new kind: from one cell above the board, fading in as it enters.
            next = Slide{};
            next.offset = top > 0 ? CellStep(x, top - 1, 0, 1) : Vec2{0, BoardManager::TileSize()};
            next.fadeFrom = next.offset.Length();
        }
        // The pulse stays with the cell; only the slide travels with the kind.
        next.pulse = slides_(x, k).pulse;
        next.speed = SpeedToEndWithin(next.offset, GameConfig::SHIFT_GAP);
        slides_(x, k) = next;
        Show(x, k, next);
    }
    Wake();
}

void BoardMotion::Cleared(int x, int y, const Sprite* kind) {
    Slide* s = At(x, y);
    if (!s) return;
    *s = Slide{{}, 0, 0, {}, -1, s->pulse};
    Show(x, y, *s);
    // At returned a slide, so Board() is not null here.
    Tile* tile = Board()->TileAt(x, y);
    if (auto* burst = tile ? tile->Object().FindInChildren<TileBurst>() : nullptr) burst->Start(kind);
}

void BoardMotion::Settle() {
    BoardManager* board = Board();
    if (!board || !Seen()) return;
    slides_ = Grid<Slide>(board->xSize, board->ySize);
    for (int x = 0; x < board->xSize; ++x)
        for (int y = 0; y < board->ySize; ++y) Show(x, y, slides_(x, y));
}

void BoardMotion::Redealt() {
    BoardManager* board = Board();
    if (!board || !Seen()) return;
    slides_ = Grid<Slide>(board->xSize, board->ySize);
    const float cell = BoardManager::TileSize();
    for (int x = 0; x < board->xSize; ++x)
        for (int y = 0; y < board->ySize; ++y) {
            Slide& s = slides_(x, y);
            // Higher rows start further up, yet all land together: with cells of 100, row 0 falls
            // 50 and row 5 falls 110, each at its own speed.
            s.offset = {0, cell * (0.5f + 0.12f * static_cast<float>(y))};
            s.fadeFrom = s.offset.Length();
            s.speed = SpeedToEndWithin(s.offset, REDEAL_SECONDS);
            Show(x, y, s);
        }
    Wake();
}

void BoardMotion::SetPulse(int x, int y, float scale) {
    if (Slide* s = At(x, y)) {
        s->pulse = scale;
        Show(x, y, *s);
    }
}

void BoardMotion::OnFrame() {
    float dt = Time::Delta();
    double now = Time::Now();
    bool moving = false;
    for (int x = 0; x < slides_.Width(); ++x) {
        for (int y = 0; y < slides_.Height(); ++y) {
            Slide& s = slides_(x, y);
            if (s.undoneFrom >= 0) {
                s.offset = NoLineOffset(s, now);
                moving = true;
            } else if (s.offset.x != 0 || s.offset.y != 0) {
                float left = s.offset.Length();
                float step = s.speed * dt;
                // The last step lands on exactly zero, which the tests for rest rely on.
                s.offset = step >= left ? Vec2{} : s.offset * ((left - step) / left);
                if (s.offset.x == 0 && s.offset.y == 0) s.fadeFrom = 0;
                moving = true;
            } else {
                continue;
            }
            Show(x, y, s);
        }
    }
    if (!moving) SetFrameWork(false);
}
