/*
 * Turns a swipe into an exchange of kinds between two neighbouring tiles, and finds and marks the
 * lines that result. A press arms the swipe, and a drag past the threshold swaps the kinds and
 * checks both tiles. If either lies in a line, both mark their lines and the board's clear starts;
 * otherwise a routine swaps the kinds back after a pause. Runs are counted on the board's grid for
 * a tile laid out there and by ray casts for one that is not.
 */
#include "board/Tile.h"

#include <cmath>
#include <optional>
#include <utility>

#include "board/BoardManager.h"
#include "board/BoardMotion.h"
#include "board/LineRules.h"
#include "engine/ClassWide.h"
#include "engine/Physics.h"
#include "engine/SceneObject.h"

namespace {
// The class-wide values a new run starts from (see ClassWide).
[[maybe_unused]] const bool kKept = ClassWide::Keep(Tile::selectedColor, Tile::swapTile, Tile::mouseDownPos, Tile::bNewMouseDown);
}  // namespace

namespace {
// An axis's two directions as ray-cast paths.
std::array<Vec2, 2> Paths(const lines::Axis& axis) {
    return {Vec2{static_cast<float>(axis.first.dx), static_cast<float>(axis.first.dy)},
            Vec2{static_cast<float>(axis.second.dx), static_cast<float>(axis.second.dy)}};
}

const Sprite* KindOf(const SceneObject& object) {
    auto* renderer = object.Find<SpriteRenderer>();
    return renderer ? renderer->sprite : nullptr;
}
}  // namespace

// Null when the object has no renderer, which IsEmpty reads as an empty tile.
void Tile::OnCreate() { render = Object().Find<SpriteRenderer>(); }

BoardHost* Tile::Host() const {
    BoardManager* board = board_.Get();
    if (!board) board = BoardManager::Instance();
    return board->host.get();
}

bool Tile::IsPlaying() const {
    // Without a host the game counts as not playing, so the pointer handlers do nothing.
    BoardHost* host = Host();
    return host && host->IsPlaying();
}

void Tile::PlaySound(Clip clip) const {
    if (BoardHost* host = Host()) host->PlaySound(clip);
}

// ---- Finding and marking lines ----

namespace {
// One of the eight unit steps, or nothing for any other direction.
std::optional<std::pair<int, int>> UnitStep(Vec2 d) {
    // The 2 stands for any value other than exactly -1, 0 or 1: (1, -1) is a step, while (0.5, 0)
    // gives nothing.
    auto step = [](float v) { return v == 0 ? 0 : (v == 1 ? 1 : (v == -1 ? -1 : 2)); };
    int dx = step(d.x), dy = step(d.y);
    if (dx == 2 || dy == 2 || (!dx && !dy)) return std::nullopt;
    return std::pair{dx, dy};
}
}  // namespace

void Tile::SetCell(const BoardManager& board, int x, int y) {
    cellX_ = x;
    cellY_ = y;
    board_ = const_cast<BoardManager*>(&board);
}

SceneObject* Tile::GetAdjacent(Vec2 castDir) const {
    // The ray skips our own collider, and tile colliders are smaller than a cell, so the first
    // hit along any of the eight directions is the neighbouring tile that way: a laid-out
    // tile answers those from the board's grid, which finds the same tile without casting.
    BoardManager* board = board_.Get();
    if (auto step = UnitStep(castDir); step && board && board->TileAt(cellX_, cellY_) == this) {
        int x = cellX_ + step->first, y = cellY_ + step->second;
        // Past the edge the answer is null at once, with no ray cast tried.
        return board->tiles.Contains(x, y) ? board->tiles(x, y).Get() : nullptr;
    }
    BoxCollider* hit = Physics::RayCast(Object().GetScene().GetEngine(), Object().WorldPosition().XY(), castDir);
    return hit ? &hit->Object() : nullptr;
}

// The recorded cell must hold this very tile. Null sends the match code to the ray casts and
// SwapSprite to a plain exchange of sprites.
BoardManager* Tile::LaidOutBoard() const {
    BoardManager* board = board_.Get();
    return board && board->FastTileAt(cellX_, cellY_) == this ? board : nullptr;
}

// Starts at the neighbour, so this tile is not counted, and stops at the grid's edge, another kind
// or a cell without a tile. From x = 2, with the same kind at 3 and 4 but not at 5, dx = 1 gives
// 2.
int Tile::StepRun(const BoardManager& board, int dx, int dy, bool mark) const {
    const Grid<const Sprite*>& kinds = board.Kinds();
    const Sprite* kind = kinds(cellX_, cellY_);
    int length = 0;
    for (int x = cellX_ + dx, y = cellY_ + dy; kinds.Contains(x, y) && kinds(x, y) == kind; x += dx, y += dy) {
        Tile* next = board.FastTileAt(x, y);
        if (!next) break;
        if (mark) next->toBeClear = true;
        ++length;
    }
    return length;
}

int Tile::AxisRun(const BoardManager& board, int axis, bool mark) const {
    const lines::Axis& along = lines::Axes()[static_cast<std::size_t>(axis)];
    // Every cell of a kind has its tile: a count needs only the grid.
    if (!mark && !IsEmpty()) return lines::RunBeside(board.Kinds(), cellX_, cellY_, along);
    return StepRun(board, along.first.dx, along.first.dy, mark) + StepRun(board, along.second.dx, along.second.dy, mark);
}

// Adds up the runs of the given paths without this tile, so 2 is already a line of three. An
// unusable path may be met after an earlier one was walked; MarkClearMatch therefore asks with
// mark unset first, and flags nothing unless the whole count succeeded.
int Tile::GridRun(std::span<const Vec2> paths, bool mark) {
    BoardManager* board = LaidOutBoard();
    if (!board) return -1;
    int length = 0;
    for (Vec2 path : paths) {
        auto step = UnitStep(path);
        if (!step) return -1;
        length += StepRun(*board, step->first, step->second, mark);
    }
    return length;
}

std::vector<SceneObject*> Tile::GetAllAdjacentTiles() const {
    std::vector<SceneObject*> adjacent;
    for (Vec2 direction : adjacentDirections) adjacent.push_back(GetAdjacent(direction));
    return adjacent;
}

// Each tile reached is asked for its own neighbour, so the walk moves outward one tile at a time.
// An object of the same kind but without a Tile is still counted, and ends the run.
std::vector<SceneObject*> Tile::FindMatch(Vec2 castDir) const {
    std::vector<SceneObject*> run;
    const Sprite* kind = render ? render->sprite : nullptr;
    SceneObject* next = GetAdjacent(castDir);
    while (next && KindOf(*next) == kind) {
        run.push_back(next);
        Tile* tile = next->Find<Tile>();
        next = tile ? tile->GetAdjacent(castDir) : nullptr;
    }
    return run;
}

std::vector<SceneObject*> Tile::RunAlong(std::span<const Vec2> paths) const {
    std::vector<SceneObject*> run;
    for (Vec2 path : paths) {
        std::vector<SceneObject*> part = FindMatch(path);
        run.insert(run.end(), part.begin(), part.end());
    }
    return run;
}

void Tile::MarkClearMatch(std::span<const Vec2> paths) {
    int length = GridRun(paths, false);
    if (length >= 0) {
        // Counted first, marked only when the run makes a line, as the walk below does.
        if (!lines::MakesLine(length)) return;
        GridRun(paths, true);
    } else {
        std::vector<SceneObject*> run = RunAlong(paths);
        length = static_cast<int>(run.size());
        if (!lines::MakesLine(length)) return;
        for (SceneObject* object : run)
            if (auto* other = object->Find<Tile>()) other->toBeClear = true;
    }
    matchFound = true;
    toBeClear = true;
    // Counts the neighbours without this tile: a row of three and a column of four crossing here
    // give 2 + 3 = 5.
    matchFoundCount += length;
}

bool Tile::MarkClearMatches() {
    if (BoardManager* board = LaidOutBoard()) return MarkClearMatchesOn(*board);
    if (IsEmpty()) return false;
    matchFoundCount = 0;
    matchFound = false;
    for (const lines::Axis& axis : lines::Axes()) MarkClearMatch(Paths(axis));
    return matchFound;
}

bool Tile::MarkClearMatchesOn(const BoardManager& board) {
    // Empty cells compare as equal kinds, so an empty tile has to leave here or a run of gaps
    // could pass for a line.
    if (IsEmpty()) return false;
    // The count and matchFound start afresh with each call, but toBeClear is not lowered here: a
    // flag set through another tile's line must survive.
    matchFoundCount = 0;
    matchFound = false;
    for (int axis = 0; axis < static_cast<int>(lines::Axes().size()); ++axis) {
        // Counted before marking, so a single like neighbour, too short for a line, gets no flag.
        int length = AxisRun(board, axis, false);
        if (!lines::MakesLine(length)) continue;
        AxisRun(board, axis, true);
        matchFound = true;
        toBeClear = true;
        matchFoundCount += length;
    }
    return matchFound;
}

void Tile::CheckMatch(std::span<const Vec2> paths) {
    int length = GridRun(paths, false);
    // A negative length means the grid could not answer.
    if (length < 0) length = static_cast<int>(RunAlong(paths).size());
    if (lines::MakesLine(length)) checkMatch = true;
}

// The result goes out through the return value; checkMatch is just the place where CheckMatch
// leaves its finding, and it is lowered again before returning. No tile is flagged, so a swap can
// be tested before anything is marked.
bool Tile::CheckMatches() {
    checkMatch = false;
    if (IsEmpty()) return false;
    if (BoardManager* board = LaidOutBoard()) {
        for (int axis = 0; axis < static_cast<int>(lines::Axes().size()); ++axis)
            if (lines::MakesLine(AxisRun(*board, axis, false))) checkMatch = true;
    } else {
        for (const lines::Axis& axis : lines::Axes()) CheckMatch(Paths(axis));
    }
    if (!checkMatch) return false;
    checkMatch = false;
    return true;
}

void Tile::Deselect() {
    if (render) render->color = Colors::White;
}

// ---- The swipe ----

void Tile::Select() {
    if (render) render->color = selectedColor;
    PlaySound(Clip::Select);
}

void Tile::OnPointerPress(const PointerEvent& event) {
    if (!IsPlaying() || IsEmpty() || BoardManager::IsShifting) return;
    // Drags are ignored until this is set, and their distance is measured from the position stored
    // next.
    bNewMouseDown = true;
    mouseDownPos = event.screenPosition;
    originalPosition = Object().WorldPosition();
    Select();
}

void Tile::OnPointerDrag(const PointerEvent& event) {
    if (!IsPlaying() || !bNewMouseDown || IsEmpty() || BoardManager::IsShifting) return;
    Vec2 delta = event.screenPosition - mouseDownPos;
    // With a tile size above 0, a drag of no length stops at the threshold below, which keeps the
    // division by dist from dividing by zero.
    float dist = delta.Length();
    // The layout's tile size is compared with screen pixels as it stands.
    if (dist < 0.3f * BoardManager::TileSize()) return;

    // A drag at exactly 45 degrees counts as vertical.
    Vec2 u = delta / dist;
    // The longer component wins: a delta of (30, -10) gives (1, 0) and (10, -30) gives (0, -1).
    // The components are exactly 0, 1 or -1, as UnitStep needs for an answer from the grid.
    Vec2 direction = std::fabs(u.x) > std::fabs(u.y) ? Vec2{u.x > 0 ? 1.0f : -1.0f, 0}
                                                     : Vec2{0, u.y > 0 ? 1.0f : -1.0f};
    SceneObject* neighbour = GetAdjacent(direction);
    Tile* other = neighbour ? neighbour->Find<Tile>() : nullptr;
    // Towards the edge of the board: the press stays armed for another direction.
    if (!other) return;

    swapTile = other;
    // The kinds change places before the check, because CheckMatches reads the board as it stands.
    SwapSprite(other->Render());
    // Either tile may be the one that landed in a line. Both are marked below, and the one without
    // a line adds no flags.
    if (CheckMatches() || other->CheckMatches()) {
        BoardManager::combo = 0;
        if (BoardHost* host = Host()) host->MoveMade();
        other->MarkClearMatches();
        other->Deselect();
        MarkClearMatches();
        BoardManager* board = BoardManager::Instance();
        board->StartRoutine(board->ClearTilesAndShift());
        if (BoardMotion* motion = board->Motion()) motion->Swapped(*this, *other, true);
    } else {
        StartRoutine(SwapPrevSprite(other->Render()));
        if (BoardMotion* motion = BoardManager::Instance()->Motion()) motion->Swapped(*this, *other, false);
    }
    Deselect();
    // Disarmed whichever way the swap went, so one press makes at most one swap however far the
    // drag goes on.
    bNewMouseDown = false;
}

void Tile::OnPointerRelease(const PointerEvent&) {
    if (!IsPlaying()) return;
    // Comes before the test for an empty tile, so that letting go over a gap also disarms the
    // swipe.
    bNewMouseDown = false;
    if (IsEmpty()) return;
    if (!BoardManager::IsShifting) Deselect();
}

void Tile::SwapSprite(SpriteRenderer* render2) {
    // Two tiles of the same kind exchange nothing and make no sound.
    if (!render || !render2 || render->sprite == render2->sprite) return;
    // Two tiles of one board exchange their cells' kinds; anything else, its pictures.
    BoardManager* board = LaidOutBoard();
    const Tile* other = board ? render2->Object().Find<Tile>() : nullptr;
    // The renderer must be the one the other tile uses, or exchanging the cells would change a
    // different picture from the one passed in.
    if (other && other->LaidOutBoard() == board && other->Render() == render2)
        board->SwapKinds(cellX_, cellY_, other->cellX_, other->cellY_);
    else
        std::swap(render->sprite, render2->sprite);
    PlaySound(Clip::Swap);
}

// The hold lives in the routine's frame, so presses and drags are refused during the wait and the
// hold is let go even if the routine is cut off. The other renderer is looked up again after the
// wait, as it may be gone by then; SwapSprite does nothing with null, and the motion is not told.
Routine Tile::SwapPrevSprite(Ref<SpriteRenderer> render2) {
    BusyCount::Hold shifting = BoardManager::IsShifting.Take();
    co_await Seconds(SWAP_BACK_SECONDS);
    SwapSprite(render2.Get());
    if (SpriteRenderer* back = render2.Get())
        if (Tile* other = back->Object().Find<Tile>())
            if (BoardMotion* motion = BoardManager::Instance()->Motion()) motion->SwappedBack(*this, *other);
}
