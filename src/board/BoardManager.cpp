#include "board/BoardManager.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "board/EffectTile.h"
#include "board/Tile.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/Scene.h"
#include "engine/ui/LayoutRect.h"
#include "play/GUIManager.h"

namespace {
// Removes the first candidate equal to kind; an absent kind removes nothing.
void Exclude(std::vector<const Sprite*>& candidates, const Sprite* kind) {
    if (!kind) return;
    auto it = std::find(candidates.begin(), candidates.end(), kind);
    if (it != candidates.end()) candidates.erase(it);
}
}  // namespace

void BoardManager::OnStart() { CreateBoard(); }

void BoardManager::CreateBoard() {
    tiles = Grid<Ref<SceneObject>>(xSize, ySize);
    if (!tile) {
        Log::Error("BoardManager: the board has no tile template; no board is built");
        tiles = Grid<Ref<SceneObject>>();
        return;
    }
    Scene& scene = Object().GetScene();
    for (int x = 0; x < xSize; ++x)
        for (int y = 0; y < ySize; ++y) tiles(x, y) = &scene.Clone(*tile);
    ResetBoard();
}

float BoardManager::ComputeTileSize() const {
    auto* rect = Object().Find<LayoutRect>();
    Vec2 size = rect ? rect->size : Vec2{0, 0};
    // Rounded to the nearest integer, ties to even, then integer division.
    auto W = static_cast<int>(std::nearbyint(size.x));
    auto H = static_cast<int>(std::nearbyint(size.y));
    return static_cast<float>(std::min(W / xSize, H / ySize));
}

void BoardManager::ResetBoard() {
    if (tiles.Empty()) return;
    float g = ComputeTileSize();
    tilesize = g;

    Vec3 P = Object().WorldPosition();
    Vec2 natural{100, 100};
    if (auto* rect = tile ? tile->Find<LayoutRect>() : nullptr) natural = rect->size;
    Grid<const Sprite*> dealt(xSize, ySize, nullptr);
    bool starved = false;

    for (int x = 0; x < xSize; ++x) {
        for (int y = 0; y < ySize; ++y) {
            SceneObject* T = tiles(x, y).Get();
            if (!T) continue;
            T->SetParent(&Object());
            // P is a world position used as a local offset: for a board at the origin the
            // grid is centred on the board's own origin.
            T->localPosition = {P.x - 0.5f * g * static_cast<float>(xSize - 1) + g * static_cast<float>(x),
                                P.y - 0.5f * g * static_cast<float>(ySize - 1) + g * static_cast<float>(y), 0};
            T->localScale = {g / natural.x, g / natural.y, 1};
            if (auto* effect = T->FindInChildren<EffectTile>()) effect->PrepareAtLayout();
            const Sprite* kind = DealKind(dealt, x, y, starved);
            if (auto* renderer = T->Find<SpriteRenderer>()) renderer->sprite = kind;
            dealt(x, y) = kind;
        }
    }
    ReportStarvedDeal(starved, "deal");
    EffectTile::target = GUIManager::Instance()->imageTimerBarCenter;
    bHasChecked = true;
}

void BoardManager::ResetBoardSprite() {
    if (tiles.Empty()) return;
    tilesize = ComputeTileSize();
    Grid<const Sprite*> dealt(xSize, ySize, nullptr);
    bool starved = false;
    for (int x = 0; x < xSize; ++x) {
        for (int y = 0; y < ySize; ++y) {
            const Sprite* kind = DealKind(dealt, x, y, starved);
            if (Tile* t = TileAt(x, y); t && t->Render()) t->Render()->sprite = kind;
            dealt(x, y) = kind;
        }
    }
    ReportStarvedDeal(starved, "reshuffle");
    bHasChecked = true;
}

const Sprite* BoardManager::DealKind(const Grid<const Sprite*>& K, int x, int y, bool& starved) {
    std::vector<const Sprite*> candidates = characters;
    if (x >= 2 && K(x - 1, y) == K(x - 2, y)) Exclude(candidates, K(x - 1, y));
    if (y >= 2 && K(x, y - 1) == K(x, y - 2)) Exclude(candidates, K(x, y - 1));
    if (x >= 2 && y < ySize - 2 && K(x - 1, y + 1) == K(x - 2, y + 2)) Exclude(candidates, K(x - 1, y + 1));
    if (x >= 2 && y >= 2 && K(x - 1, y - 1) == K(x - 2, y - 2)) Exclude(candidates, K(x - 1, y - 1));
    if (candidates.empty()) {
        // Too few kinds to keep every line out: deal from all of them rather than leave a
        // hole, and say so once for the pass.
        starved = true;
        candidates = characters;
        if (candidates.empty()) return nullptr;
    }
    return candidates[static_cast<std::size_t>(Random::Range(0, static_cast<int>(candidates.size())))];
}

void BoardManager::ReportStarvedDeal(bool starved, const char* what) {
    if (!starved) return;
    Log::Error("BoardManager: " + std::to_string(characters.size()) + " kinds are too few for a " + what +
               " without lines (5 are needed); some lines were dealt");
}

const Sprite* BoardManager::GetNewSprite(int x, int y) {
    std::vector<const Sprite*> candidates = characters;
    if (x > 0) Exclude(candidates, KindAt(x - 1, y));
    if (x < xSize - 1) Exclude(candidates, KindAt(x + 1, y));
    if (y > 0) Exclude(candidates, KindAt(x, y - 1));
    if (candidates.empty()) {
        static bool reported = false;
        if (!reported) {
            reported = true;
            Log::Error("BoardManager: " + std::to_string(characters.size()) +
                       " kinds are too few for refills that differ from their neighbours (4 are needed)");
        }
        candidates = characters;
        if (candidates.empty()) return nullptr;
    }
    return candidates[static_cast<std::size_t>(Random::Range(0, static_cast<int>(candidates.size())))];
}

Tile* BoardManager::TileAt(int x, int y) const {
    if (!tiles.Contains(x, y)) return nullptr;
    SceneObject* object = tiles(x, y).Get();
    return object ? object->Find<Tile>() : nullptr;
}

const Sprite* BoardManager::KindAt(int x, int y) const {
    Tile* t = TileAt(x, y);
    return t && t->Render() ? t->Render()->sprite : nullptr;
}
