#include "app/StateView.h"

#include <algorithm>
#include <sstream>

#include "app/WatchedGame.h"
#include "board/BoardManager.h"
#include "board/MoveFinder.h"
#include "engine/Engine.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/LayoutRect.h"
#include "engine/ui/TextLabel.h"
#include "hearts_items/HeartRechargeManager.h"
#include "hearts_items/ItemManager.h"
#include "persistence/SaveData.h"
#include "services/GamesService.h"
#include "play/GUIManager.h"
#include "shell/GameManager.h"

namespace {
std::string Quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        if (static_cast<unsigned char>(c) < 0x20) continue;
        out += c;
    }
    return out + "\"";
}

// Each row of the board from the top, a kind as its place in the board's list of kinds
// (-1: empty).
std::string BoardJson(const BoardManager& board) {
    std::ostringstream out;
    out << "[";
    for (int y = board.ySize - 1; y >= 0; --y) {
        out << (y == board.ySize - 1 ? "[" : ",[");
        for (int x = 0; x < board.xSize; ++x) {
            const Sprite* kind = board.KindAt(x, y);
            auto at = std::find(board.characters.begin(), board.characters.end(), kind);
            int index = kind && at != board.characters.end() ? static_cast<int>(at - board.characters.begin()) : -1;
            out << (x ? "," : "") << index;
        }
        out << "]";
    }
    out << "]";
    return out.str();
}
std::string Point(Vec2 p) {
    std::ostringstream out;
    out << "[" << p.x << "," << p.y << "]";
    return out.str();
}

// Where each shown button lies on the engine's screen (y up), by its object's name.
std::string ControlsJson(Engine& engine, const Scene& scene) {
    std::ostringstream out;
    out << "{";
    bool first = true;
    for (const auto& object : scene.Objects()) {
        const Button* button = object->Find<Button>();
        if (!button || object->IsDestroyed() || !object->IsActive()) continue;
        out << (first ? "" : ",") << Quoted(object->name) << ":" << Point(engine.CanvasToScreen(object->WorldPosition().XY()));
        first = false;
    }
    out << "}";
    return out.str();
}

// A rectangle on the engine's screen (y up): left, bottom, right, top.
std::string ScreenRect(Vec2 low, Vec2 high) {
    std::ostringstream out;
    out << "[" << low.x << "," << low.y << "," << high.x << "," << high.y << "]";
    return out.str();
}

// Where each shown button takes a press, on the engine's screen (y up): left, bottom, right,
// top, by its object's name.
std::string HitAreasJson(Engine& engine, const Scene& scene) {
    std::ostringstream out;
    out << "{";
    bool first = true;
    for (const auto& object : scene.Objects()) {
        const Button* button = object->Find<Button>();
        const LayoutRect* rect = object->Find<LayoutRect>();
        if (!button || !rect || object->IsDestroyed() || !object->IsActive()) continue;
        const Button::HitArea area = button->HitAreaOf(*rect);
        out << (first ? "" : ",") << Quoted(object->name) << ":"
            << ScreenRect(engine.CanvasToScreen(area.centre - area.size * 0.5f), engine.CanvasToScreen(area.centre + area.size * 0.5f));
        first = false;
    }
    out << "}";
    return out.str();
}

// The banner as shown, and the board, laid out in the world.
std::string BannerJson(Engine& engine, const Scene& scene) {
    const SceneObject* band = scene.FindObject("HouseAdBanner");
    const LayoutRect* rect = band && !band->IsDestroyed() && band->IsActive() ? band->Find<LayoutRect>() : nullptr;
    if (!rect) return "null";
    Vec2 centre = band->WorldPosition().XY(), half = rect->WorldSize() * 0.5f;
    return ScreenRect(engine.CanvasToScreen(centre - half), engine.CanvasToScreen(centre + half));
}
// What the player sees of the board: its tiles' cells, from the lowest left one to the
// highest right one.
std::string BoardRectJson(Engine& engine, const BoardManager& board) {
    if (board.tiles.Empty()) return "null";
    const SceneObject* low = board.tiles(0, 0).Get();
    const SceneObject* high = board.tiles(board.xSize - 1, board.ySize - 1).Get();
    if (!low || !high) return "null";
    const float half = BoardManager::TileSize() * 0.5f;
    return ScreenRect(engine.WorldToScreen(low->WorldPosition().XY() - Vec2{half, half}),
                      engine.WorldToScreen(high->WorldPosition().XY() + Vec2{half, half}));
}

// The leaderboard's screen as the player reads it: its notice, its rows ("1. Ann 900"), the
// player's rank and name; null while it is not shown.
std::string LeaderboardJson(const Scene& scene) {
    auto text = [&](const std::string& name) -> std::string {
        const SceneObject* object = scene.FindObject(name);
        const TextLabel* label = object && object->IsActive() ? object->Find<TextLabel>() : nullptr;
        return label ? label->text : "";
    };
    const SceneObject* screen = scene.FindObject("LeaderboardScreen");
    if (!screen || screen->IsDestroyed() || !screen->IsActive()) return "null";
    std::ostringstream out;
    out << "{\"title\":" << Quoted(text("LeaderboardTitle")) << ",\"notice\":" << Quoted(text("LeaderboardNotice")) << ",\"yourRank\":" << Quoted(text("LeaderboardYourRank"))
        << ",\"name\":" << Quoted(text("LeaderboardName"));
    for (const char* list : {"Row", "Around"}) {
        out << ",\"" << (list[0] == 'R' ? "rows" : "around") << "\":[";
        for (int i = 1;; ++i) {
            const std::string row = std::string("Leaderboard") + list + std::to_string(i);
            if (!scene.FindObject(row)) break;
            out << (i > 1 ? "," : "") << Quoted(text(row + "Rank") + " " + text(row + "Name") + " " + text(row + "Score"));
        }
        out << "]";
    }
    // The rows whose game can be watched ("LeaderboardRow1Watch" is the control to press).
    out << ",\"watchable\":[";
    bool first = true;
    for (const char* list : {"Row", "Around"})
        for (int i = 1; scene.FindObject(std::string("Leaderboard") + list + std::to_string(i)); ++i)
            if (scene.FindObject(std::string("Leaderboard") + list + std::to_string(i) + "Watch")) {
                out << (first ? "" : ",") << Quoted(std::string("Leaderboard") + list + std::to_string(i));
                first = false;
            }
    out << "]}";
    return out.str();
}

// A swap that makes a line, as screen points of the tile to press and of its neighbour.
std::string SwapJson(Engine& engine, const BoardManager& board) {
    if (board.tiles.Empty()) return "null";
    const Grid<const Sprite*>& kinds = board.Kinds();
    std::vector<Swap> swaps = LineMakingSwaps(kinds);
    if (swaps.empty()) return "null";
    const Swap& swap = swaps.front();
    SceneObject* from = board.tiles(swap.x, swap.y).Get();
    SceneObject* to = board.tiles(swap.x + swap.dx, swap.y + swap.dy).Get();
    if (!from || !to) return "null";
    return "{\"from\":" + Point(engine.WorldToScreen(from->WorldPosition().XY())) +
           ",\"to\":" + Point(engine.WorldToScreen(to->WorldPosition().XY())) + "}";
}
}  // namespace

std::string StateViewJson(Engine& engine) {
    std::ostringstream out;
    SceneManager& scenes = engine.Scenes();
    const Scene* scene = scenes.Active();
    out << "{\"scene\":" << (scene ? Quoted(scenes.ActiveName()) : "null");
    out << ",\"frame\":" << engine.FrameCount() << ",\"focus\":" << (engine.HasFocus() ? "true" : "false");
    out << ",\"quit\":" << (engine.QuitRequested() ? "true" : "false");
    const GameManager* game = scene ? scenes.FindActive<GameManager>() : nullptr;
    out << ",\"playState\":" << (game ? std::to_string(game->iPlayState) : "null");
    // The fader covers the screen, and takes its touches, while a scene fades in or out.
    const SceneObject* fader = game ? game->faderObj.Get() : nullptr;
    out << ",\"fading\":" << (fader && fader->IsActive() ? "true" : "false");
    out << ",\"gameOver\":" << (GameManager::gameOver ? "true" : "false") << ",\"popup\":" << (GameManager::bPopup ? "true" : "false");
    const GUIManager* gui = scene ? scenes.FindActive<GUIManager>() : nullptr;
    out << ",\"clockMs\":" << (gui ? std::to_string(gui->RemainMilliSecond()) : "null");
    out << ",\"score\":" << (gui ? std::to_string(gui->Score()) : "null");
    out << ",\"moves\":" << (gui ? std::to_string(gui->MoveCounter()) : "null");
    const HeartRechargeManager* hearts = scene ? scenes.FindActive<HeartRechargeManager>() : nullptr;
    out << ",\"hearts\":" << (hearts ? std::to_string(hearts->HeartAmount()) : "null");
    const ItemManager* item = scene ? scenes.FindActive<ItemManager>() : nullptr;
    out << ",\"shuffles\":" << (item ? std::to_string(item->itemAmount) : "null");
    out << ",\"music\":" << Quoted(SaveData::MusicOnOff) << ",\"sfx\":" << Quoted(SaveData::SFXOnOff);
    out << ",\"bestScore\":" << SaveData::HighScore;
    // How the game in play (or the last one) was dealt, and whether the day's deal is at hand.
    const games::Deal& deal = games::CurrentDeal();
    out << ",\"deal\":{\"board\":" << Quoted(deal.board) << ",\"serverDealt\":" << (deal.ServerDealt() ? "true" : "false")
        << ",\"seed\":" << deal.seed << ",\"day\":" << Quoted(deal.day) << "}";
    out << ",\"dailyReady\":" << (games::HoldsDeal(games::kDailyBoard) ? "true" : "false");
    out << ",\"busy\":" << (BoardManager::IsShifting || BoardManager::IsMatching ? "true" : "false");
    const BoardManager* board = scene ? scenes.FindActive<BoardManager>() : nullptr;
    out << ",\"board\":" << (board ? BoardJson(*board) : "null");
    out << ",\"swap\":" << (board ? SwapJson(engine, *board) : "null");
    out << ",\"screen\":[" << engine.ScreenWidth() << "," << engine.ScreenHeight() << "]";
    out << ",\"controls\":" << (scene ? ControlsJson(engine, *scene) : "{}");
    out << ",\"hitAreas\":" << (scene ? HitAreasJson(engine, *scene) : "{}");
    out << ",\"banner\":" << (scene ? BannerJson(engine, *scene) : "null");
    out << ",\"boardRect\":" << (board ? BoardRectJson(engine, *board) : "null");
    out << ",\"leaderboard\":" << (scene ? LeaderboardJson(*scene) : "null");
    // A record watched from the board: the game it plays, while it plays.
    const WatchState watch = CurrentWatch(engine);
    out << ",\"watch\":";
    if (watch.watching)
        out << "{\"score\":" << watch.score << ",\"frames\":" << watch.frames << ",\"ended\":" << (watch.ended ? "true" : "false") << "}";
    else
        out << "null";
    out << "}";
    return out.str();
}
