#include "board/BoardManager.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "board/BoardMotion.h"
#include "board/EffectTile.h"
#include "board/LineRules.h"
#include "board/Tile.h"
#include "common/GameConfig.h"
#include "engine/ClassWide.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/Scene.h"
#include "engine/ui/LayoutRect.h"

namespace {
// The class-wide values a new run starts from (see ClassWide).
[[maybe_unused]] const bool kKept = ClassWide::Keep(BoardManager::tilesize, BoardManager::combo, BoardManager::onColumnCredited);
[[maybe_unused]] const bool kBusyKept = ClassWide::OnReset([] {
    BoardManager::IsShifting.Reset();
    BoardManager::IsMatching.Reset();
});
}  // namespace

namespace {
// Removes the first candidate equal to kind; an absent kind removes nothing.
void Exclude(std::vector<const Sprite*>& candidates, const Sprite* kind) {
    if (!kind) return;
    auto it = std::find(candidates.begin(), candidates.end(), kind);
    if (it != candidates.end()) candidates.erase(it);
}
}  // namespace

void BoardManager::OnStart() {
    ForgetLeftoverState();
    CreateBoard();
}

void BoardManager::ForgetLeftoverState() {
    // A press cut off by leaving the Game scene leaves these class-wide values behind. (The
    // busy flags need nothing here: the routines that set them clear them however they end.)
    Tile::bNewMouseDown = false;
    Tile::swapTile = nullptr;
}

void BoardManager::CreateBoard() {
    columnDrops_ = std::vector<BusyCount>(static_cast<std::size_t>(std::max(xSize, 0)));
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
    tileComponents_ = Grid<Tile*>(xSize, ySize, nullptr);
    kinds_ = Grid<const Sprite*>(xSize, ySize, nullptr);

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
            if (auto* t = T->Find<Tile>()) {
                t->SetCell(*this, x, y);
                tileComponents_(x, y) = t;
            }
            const Sprite* kind = DealKind(dealt, x, y, starved);
            SetKindAt(x, y, kind);
            dealt(x, y) = kind;
        }
    }
    ReportStarvedDeal(starved, "deal");
    if (BoardMotion* motion = Motion()) motion->Settle();
    EffectTile::target = host ? host->EffectTarget() : nullptr;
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
            SetKindAt(x, y, kind);
            dealt(x, y) = kind;
        }
    }
    ReportStarvedDeal(starved, "reshuffle");
    if (BoardMotion* motion = Motion()) motion->Redealt();
    bHasChecked = true;
}

const Sprite* BoardManager::DealKind(const Grid<const Sprite*>& K, int x, int y, bool& starved) {
    std::vector<const Sprite*> candidates = characters;
    lines::KindsClosingALine(K, x, y, [&](const Sprite* kind) { Exclude(candidates, kind); });
    if (candidates.empty()) {
        // Too few kinds to keep every line out: deal from all of them rather than leave a
        // hole, and say so once for the pass.
        starved = true;
        candidates = characters;
        if (candidates.empty()) return nullptr;
    }
    return candidates[static_cast<std::size_t>(Random::Range(Randomness(), 0, static_cast<int>(candidates.size())))];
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
    return candidates[static_cast<std::size_t>(Random::Range(Randomness(), 0, static_cast<int>(candidates.size())))];
}

RandomStream& BoardManager::Randomness() const { return Object().GetScene().GetEngine().State().random; }

BoardMotion* BoardManager::Motion() const { return Object().Find<BoardMotion>(); }

Tile* BoardManager::TileAt(int x, int y) const {
    if (!tiles.Contains(x, y)) return nullptr;
    SceneObject* object = tiles(x, y).Get();
    if (!object) return nullptr;
    // The layout remembers each cell's tile, which spares a search of the components.
    if (Tile* known = FastTileAt(x, y); known && &known->Object() == object) return known;
    return object->Find<Tile>();
}

void BoardManager::SetKindAt(int x, int y, const Sprite* kind) {
    if (!kinds_.Contains(x, y)) return;
    Tile* t = FastTileAt(x, y);
    SpriteRenderer* renderer = t ? t->Render() : nullptr;
    // A cell without a tile to show it holds nothing.
    kinds_(x, y) = renderer ? kind : nullptr;
    if (renderer) renderer->sprite = kind;
    ++kindsVersion_;
}

void BoardManager::SwapKinds(int x1, int y1, int x2, int y2) {
    const Sprite* first = KindAt(x1, y1);
    SetKindAt(x1, y1, KindAt(x2, y2));
    SetKindAt(x2, y2, first);
}

// ---- The cascade ----

Routine BoardManager::ClearTilesAndShift() {
    ++combo;
    // Let go however the pass ends. A pass that finds new lines starts the next one first, which
    // takes its own hold at once, so IsMatching stays set from pass to pass.
    BusyCount::Hold matching = IsMatching.Take();
    co_await Seconds(GameConfig::CLEAR_GAP);

    for (int x = 0; x < xSize; ++x) {
        for (int y = 0; y < ySize; ++y) {
            Tile* t = TileAt(x, y);
            if (!t || !t->ToBeClear()) continue;
            t->SetToBeClear(false);
            const Sprite* cleared = KindAt(x, y);
            SetKindAt(x, y, nullptr);
            if (auto* effect = t->Object().FindInChildren<EffectTile>()) effect->StartEffect();
            if (BoardMotion* motion = Motion()) motion->Cleared(x, y, cleared);
        }
    }
    // One sound for the whole pass, however many tiles and lines.
    if (host) host->PlaySound(Clip::Clear);
    co_await Seconds(GameConfig::WAIT_GAP);

    // Columns drop one after another, left to right.
    for (int x = 0; x < xSize; ++x) {
        int y = LowestEmptyRow(x, 0);
        if (y >= 0) co_await ShiftTilesDown(x, y);
    }
    co_await Until([] { return !IsShifting; });

    ReMarkAllTiles(0);
}

Routine BoardManager::ShiftTilesDown(int x, int yStart) {
    BusyCount::Hold shifting = IsShifting.Take();
    BusyCount& column = columnDrops_.at(static_cast<std::size_t>(x));
    const bool joinedAnother = static_cast<bool>(column);
    BusyCount::Hold dropping = column.Take();
    const std::uint64_t dropsSoFar = column.TimesTaken();
    const int nullCount = EmptyCells(x, yStart);

    // Each step fills the lowest gap: everything above it drops one cell and a new kind
    // enters at the top, so after nullCount steps the column is full.
    int filled = 0;
    for (int step = 0; step < nullCount; ++step) {
        int y = LowestEmptyRow(x, yStart);
        if (y < 0) continue;
        co_await Seconds(GameConfig::SHIFT_GAP);
        const int gapsBefore = EmptyCells(x, yStart);
        for (int k = y; k < ySize - 1; ++k) SetKindAt(x, k, KindAt(x, k + 1));
        SetKindAt(x, ySize - 1, GetNewSprite(x, ySize - 1));
        filled += std::max(0, gapsBefore - EmptyCells(x, yStart));
        if (BoardMotion* motion = Motion()) motion->Dropped(x, y);
    }

    // A drop alone in its column is credited with every gap it counted, also those a Mix filled
    // under it. A second cascade, started by a swap during a pause of this one, may drop the
    // same column beside it and count the same gaps: then each drop is credited with the gaps
    // its own steps closed, so each emptied cell scores and earns bonus time once.
    const bool alone = !joinedAnother && column.TimesTaken() == dropsSoFar;
    CreditColumn(x, alone ? nullCount : filled, yStart);
    co_await Seconds(GameConfig::WAIT_GAP);
}

void BoardManager::CreditColumn(int x, int nullCount, int lowestCleared) {
    // Single precision throughout: the credit is stated in floats.
    const float f = static_cast<float>(combo) * 0.3f + 0.7f;
    ColumnCredit credit{x, nullCount, std::nullopt, 0};
    if (host && host->IsPlaying()) credit.clearCount = f * static_cast<float>(nullCount);
    // Rounded to the nearest integer, ties to even (the default rounding mode).
    credit.points = static_cast<int>(std::nearbyint(f * static_cast<float>(nullCount * GameConfig::BONUS_SCORE)));
    if (host) {
        Tile* where = TileAt(x, lowestCleared);
        host->ColumnCredited(credit, combo, where ? where->Object().WorldPosition().XY() : Object().WorldPosition().XY());
    }
    if (onColumnCredited) onColumnCredited(credit);
}

void BoardManager::ReMarkAllTiles(int startY) {
    bool found = false;
    for (int y = startY; y < ySize; ++y) {
        for (int x = 0; x < xSize; ++x) {
            Tile* t = TileAt(x, y);
            if (!t) continue;
            // Tiles the layout placed walk the grid directly; any other asks the ray casts.
            bool laidOut = FastTileAt(x, y) == t;
            found = (laidOut ? t->MarkClearMatchesOn(*this) : t->MarkClearMatches()) || found;
            t->Deselect();
        }
    }
    // The cascade goes on with a new pass, or ends with the pass that called: its hold on
    // IsMatching goes as it ends.
    if (found) StartRoutine(ClearTilesAndShift());
}

int BoardManager::EmptyCells(int x, int yStart) const {
    int count = 0;
    for (int y = std::max(yStart, 0); y < ySize; ++y) count += KindAt(x, y) == nullptr;
    return count;
}

int BoardManager::LowestEmptyRow(int x, int yStart) const {
    for (int y = std::max(yStart, 0); y < ySize; ++y)
        if (!KindAt(x, y)) return y;
    return -1;
}
