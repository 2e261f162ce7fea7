#include "board/Tile.h"

#include <cmath>
#include <utility>

#include "board/BoardManager.h"
#include "engine/Physics.h"
#include "engine/SceneObject.h"
#include "play/GUIManager.h"
#include "shell/GameManager.h"
#include "shell/SFXManager.h"

namespace {
// The four axes a line can lie along, each as its two opposite directions, in the order they
// are examined: horizontal, vertical, rising diagonal, falling diagonal.
constexpr std::array<std::array<Vec2, 2>, 4> kAxes{{
    {Vec2{-1, 0}, Vec2{1, 0}},
    {Vec2{0, 1}, Vec2{0, -1}},
    {Vec2{-1, -1}, Vec2{1, 1}},
    {Vec2{-1, 1}, Vec2{1, -1}},
}};

const Sprite* KindOf(const SceneObject& object) {
    auto* renderer = object.Find<SpriteRenderer>();
    return renderer ? renderer->sprite : nullptr;
}
}  // namespace

void Tile::OnCreate() { render = Object().Find<SpriteRenderer>(); }

bool Tile::IsPlaying() { return GameManager::Instance()->iPlayState == GameManager::PLAY_STATE; }

// ---- Finding and marking lines ----

SceneObject* Tile::GetAdjacent(Vec2 castDir) const {
    // The ray skips our own collider, and tile colliders are smaller than a cell, so the first
    // hit along any of the eight directions is the neighbouring tile that way: a laid-out
    // tile answers those from the board's grid, which finds the same tile without casting.
    auto step = [](float d) { return d == 0 ? 0 : (d == 1 ? 1 : (d == -1 ? -1 : 2)); };
    int dx = step(castDir.x), dy = step(castDir.y);
    if (cellX_ >= 0 && dx != 2 && dy != 2 && (dx || dy)) {
        BoardManager* board = BoardManager::Instance();
        int x = cellX_ + dx, y = cellY_ + dy;
        if (board->TileAt(cellX_, cellY_) == this) return board->tiles.Contains(x, y) ? board->tiles(x, y).Get() : nullptr;
    }
    BoxCollider* hit = Physics::RayCast(Object().WorldPosition().XY(), castDir);
    return hit ? &hit->Object() : nullptr;
}

std::vector<SceneObject*> Tile::GetAllAdjacentTiles() const {
    std::vector<SceneObject*> adjacent;
    for (Vec2 direction : adjacentDirections) adjacent.push_back(GetAdjacent(direction));
    return adjacent;
}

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
    std::vector<SceneObject*> run = RunAlong(paths);
    if (run.size() < 2) return;
    for (SceneObject* object : run)
        if (auto* other = object->Find<Tile>()) other->toBeClear = true;
    matchFound = true;
    toBeClear = true;
    matchFoundCount += static_cast<int>(run.size());
}

bool Tile::MarkClearMatches() {
    if (IsEmpty()) return false;
    matchFoundCount = 0;
    matchFound = false;
    for (const auto& axis : kAxes) MarkClearMatch(axis);
    return matchFound;
}

void Tile::CheckMatch(std::span<const Vec2> paths) {
    if (RunAlong(paths).size() >= 2) checkMatch = true;
}

bool Tile::CheckMatches() {
    checkMatch = false;
    if (IsEmpty()) return false;
    for (const auto& axis : kAxes) CheckMatch(axis);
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
    SFXManager::Instance()->PlaySFX(Clip::Select);
}

void Tile::OnPointerPress(const PointerEvent& event) {
    if (!IsPlaying() || IsEmpty() || BoardManager::IsShifting) return;
    bNewMouseDown = true;
    mouseDownPos = event.screenPosition;
    originalPosition = Object().WorldPosition();
    Select();
}

void Tile::OnPointerDrag(const PointerEvent& event) {
    if (!IsPlaying() || !bNewMouseDown || IsEmpty() || BoardManager::IsShifting) return;
    Vec2 delta = event.screenPosition - mouseDownPos;
    float dist = delta.Length();
    // The layout's tile size is compared with screen pixels as it stands.
    if (dist < 0.3f * BoardManager::TileSize()) return;

    // A drag at exactly 45 degrees counts as vertical.
    Vec2 u = delta / dist;
    Vec2 direction = std::fabs(u.x) > std::fabs(u.y) ? Vec2{u.x > 0 ? 1.0f : -1.0f, 0}
                                                     : Vec2{0, u.y > 0 ? 1.0f : -1.0f};
    SceneObject* neighbour = GetAdjacent(direction);
    Tile* other = neighbour ? neighbour->Find<Tile>() : nullptr;
    // Towards the edge of the board: the press stays armed for another direction.
    if (!other) return;

    swapTile = other;
    SwapSprite(other->Render());
    if (CheckMatches() || other->CheckMatches()) {
        BoardManager::combo = 0;
        GUIManager* gui = GUIManager::Instance();
        gui->SetMoveCounter(gui->MoveCounter() - 1);
        other->MarkClearMatches();
        other->Deselect();
        MarkClearMatches();
        BoardManager* board = BoardManager::Instance();
        board->StartRoutine(board->ClearTilesAndShift());
    } else {
        StartRoutine(SwapPrevSprite(other->Render()));
    }
    Deselect();
    bNewMouseDown = false;
}

void Tile::OnPointerRelease(const PointerEvent&) {
    if (!IsPlaying()) return;
    bNewMouseDown = false;
    if (IsEmpty()) return;
    if (!BoardManager::IsShifting) Deselect();
}

void Tile::SwapSprite(SpriteRenderer* render2) {
    if (!render || !render2 || render->sprite == render2->sprite) return;
    std::swap(render->sprite, render2->sprite);
    SFXManager::Instance()->PlaySFX(Clip::Swap);
}

Routine Tile::SwapPrevSprite(Ref<SpriteRenderer> render2) {
    BoardManager::IsShifting = true;
    co_await Seconds(0.2);
    BoardManager::IsShifting = false;
    SwapSprite(render2.Get());
}
