#include "app/StateView.h"

#include <algorithm>
#include <cstdio>
#include <string>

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

// A coordinate as a stream would print it (six significant digits), without a stream.
std::string Number(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    return text;
}

// Each row of the board from the top, a kind as its place in the board's list of kinds
// (-1: empty).
std::string BoardJson(const BoardManager& board) {
    std::string out = "[";
    for (int y = board.ySize - 1; y >= 0; --y) {
        out += y == board.ySize - 1 ? "[" : ",[";
        for (int x = 0; x < board.xSize; ++x) {
            const Sprite* kind = board.KindAt(x, y);
            auto at = std::find(board.characters.begin(), board.characters.end(), kind);
            int index = kind && at != board.characters.end() ? static_cast<int>(at - board.characters.begin()) : -1;
            out += (x ? "," : "") + std::to_string(index);
        }
        out += "]";
    }
    return out + "]";
}
std::string Point(Vec2 p) {
    return "[" + Number(p.x) + "," + Number(p.y) + "]";
}

// Where each shown button lies on the engine's screen (y up), by its object's name.
std::string ControlsJson(Engine& engine, const Scene& scene) {
    std::string out = "{";
    bool first = true;
    for (const auto& object : scene.Objects()) {
        const Button* button = object->Find<Button>();
        if (!button || object->IsDestroyed() || !object->IsActive()) continue;
        out += (first ? "" : ",") + Quoted(object->name) + ":" + Point(engine.CanvasToScreen(object->WorldPosition().XY()));
        first = false;
    }
    return out + "}";
}

// A rectangle on the engine's screen (y up): left, bottom, right, top.
std::string ScreenRect(Vec2 low, Vec2 high) {
    return "[" + Number(low.x) + "," + Number(low.y) + "," + Number(high.x) + "," + Number(high.y) + "]";
}

// Where each shown button takes a press, on the engine's screen (y up): left, bottom, right,
// top, by its object's name.
std::string HitAreasJson(Engine& engine, const Scene& scene) {
    std::string out = "{";
    bool first = true;
    for (const auto& object : scene.Objects()) {
        const Button* button = object->Find<Button>();
        const LayoutRect* rect = object->Find<LayoutRect>();
        if (!button || !rect || object->IsDestroyed() || !object->IsActive()) continue;
        const Button::HitArea area = button->HitAreaOf(*rect);
        out += (first ? "" : ",") + Quoted(object->name) + ":" +
               ScreenRect(engine.CanvasToScreen(area.centre - area.size * 0.5f), engine.CanvasToScreen(area.centre + area.size * 0.5f));
        first = false;
    }
    return out + "}";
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
    std::string out = "{\"title\":" + Quoted(text("LeaderboardTitle")) + ",\"notice\":" + Quoted(text("LeaderboardNotice")) +
                      ",\"yourRank\":" + Quoted(text("LeaderboardYourRank")) + ",\"name\":" + Quoted(text("LeaderboardName"));
    for (const char* list : {"Row", "Around"}) {
        out += std::string(",\"") + (list[0] == 'R' ? "rows" : "around") + "\":[";
        for (int i = 1;; ++i) {
            const std::string row = std::string("Leaderboard") + list + std::to_string(i);
            if (!scene.FindObject(row)) break;
            out += (i > 1 ? "," : "") + Quoted(text(row + "Rank") + " " + text(row + "Name") + " " + text(row + "Score"));
        }
        out += "]";
    }
    // The rows whose game can be watched ("LeaderboardRow1Watch" is the control to press).
    out += ",\"watchable\":[";
    bool first = true;
    for (const char* list : {"Row", "Around"})
        for (int i = 1; scene.FindObject(std::string("Leaderboard") + list + std::to_string(i)); ++i)
            if (scene.FindObject(std::string("Leaderboard") + list + std::to_string(i) + "Watch")) {
                out += (first ? "" : ",") + Quoted(std::string("Leaderboard") + list + std::to_string(i));
                first = false;
            }
    return out + "]}";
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
    SceneManager& scenes = engine.Scenes();
    const Scene* scene = scenes.Active();
    auto flag = [](bool on) { return on ? "true" : "false"; };
    std::string out = "{\"scene\":" + (scene ? Quoted(scenes.ActiveName()) : "null");
    out += ",\"frame\":" + std::to_string(engine.FrameCount());
    out += std::string(",\"focus\":") + flag(engine.HasFocus()) + ",\"quit\":" + flag(engine.QuitRequested());
    const GameManager* game = scene ? scenes.FindActive<GameManager>() : nullptr;
    out += ",\"playState\":" + (game ? std::to_string(game->iPlayState) : "null");
    // The fader covers the screen, and takes its touches, while a scene fades in or out.
    const SceneObject* fader = game ? game->faderObj.Get() : nullptr;
    out += std::string(",\"fading\":") + flag(fader && fader->IsActive());
    out += std::string(",\"gameOver\":") + flag(GameManager::gameOver) + ",\"popup\":" + flag(GameManager::bPopup);
    const GUIManager* gui = scene ? scenes.FindActive<GUIManager>() : nullptr;
    out += ",\"clockMs\":" + (gui ? std::to_string(gui->RemainMilliSecond()) : "null");
    out += ",\"score\":" + (gui ? std::to_string(gui->Score()) : "null");
    out += ",\"moves\":" + (gui ? std::to_string(gui->MoveCounter()) : "null");
    const HeartRechargeManager* hearts = scene ? scenes.FindActive<HeartRechargeManager>() : nullptr;
    out += ",\"hearts\":" + (hearts ? std::to_string(hearts->HeartAmount()) : "null");
    const ItemManager* item = scene ? scenes.FindActive<ItemManager>() : nullptr;
    out += ",\"shuffles\":" + (item ? std::to_string(item->itemAmount) : "null");
    out += ",\"music\":" + Quoted(SaveData::MusicOnOff) + ",\"sfx\":" + Quoted(SaveData::SFXOnOff);
    out += ",\"bestScore\":" + std::to_string(SaveData::HighScore);
    // How the game in play (or the last one) was dealt, and whether the day's deal is at hand.
    const games::Deal& deal = games::CurrentDeal();
    out += ",\"deal\":{\"board\":" + Quoted(deal.board) + std::string(",\"serverDealt\":") + flag(deal.ServerDealt()) +
           ",\"seed\":" + std::to_string(deal.seed) + ",\"day\":" + Quoted(deal.day) + "}";
    out += std::string(",\"dailyReady\":") + flag(games::HoldsDeal(games::kDailyBoard));
    out += std::string(",\"busy\":") + flag(BoardManager::IsShifting || BoardManager::IsMatching);
    const BoardManager* board = scene ? scenes.FindActive<BoardManager>() : nullptr;
    out += ",\"board\":" + (board ? BoardJson(*board) : "null");
    out += ",\"swap\":" + (board ? SwapJson(engine, *board) : "null");
    out += ",\"screen\":[" + std::to_string(engine.ScreenWidth()) + "," + std::to_string(engine.ScreenHeight()) + "]";
    out += ",\"controls\":" + (scene ? ControlsJson(engine, *scene) : "{}");
    out += ",\"hitAreas\":" + (scene ? HitAreasJson(engine, *scene) : "{}");
    out += ",\"banner\":" + (scene ? BannerJson(engine, *scene) : "null");
    out += ",\"boardRect\":" + (board ? BoardRectJson(engine, *board) : "null");
    out += ",\"leaderboard\":" + (scene ? LeaderboardJson(*scene) : "null");
    // A record watched from the board: the game it plays, while it plays.
    const WatchState watch = CurrentWatch(engine);
    out += ",\"watch\":";
    if (watch.watching)
        out += "{\"score\":" + std::to_string(watch.score) + ",\"frames\":" + std::to_string(watch.frames) + ",\"ended\":" + flag(watch.ended) + "}";
    else
        out += "null";
    return out + "}";
}
