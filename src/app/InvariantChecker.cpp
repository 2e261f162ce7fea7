/*
 * Checks the running game against rules that must hold whatever the player does, and returns the
 * first one broken as text, or nothing. One check runs after each frame, one after a finished game
 * and one when the menu has settled. They share the best score played so far, which the frame
 * check starts from the first HUD and the game-over check raises.
 */
#include "app/InvariantChecker.h"

#include "backends/headless/DrawingCheck.h"
#include "backends/headless/HeadlessBackend.h"
#include "board/MoveFinder.h"
#include "board/BoardManager.h"
#include "board/Tile.h"
#include "engine/Scene.h"
#include "hearts_items/HeartRechargeManager.h"
#include "hearts_items/ItemManager.h"
#include "persistence/SaveData.h"
#include "play/GUIManager.h"
#include "services/MyAD.h"
#include "shell/GameManager.h"

std::optional<std::string> InvariantChecker::AfterFrame(HeadlessBackend& backend) {
    Scene& scene = *backend.engine().Scenes().Active();

    // Scenes differ in what they hold, so each check is skipped when its object is absent.
    if (auto* shell = scene.FindActive<GameManager>()) {
        int state = shell->iPlayState;
        if (state < GameManager::PLAY_STATE || state > GameManager::SHOP_STATE)
            return "the play state is " + std::to_string(state);
    }
    if (auto* hearts = scene.FindActive<HeartRechargeManager>())
        if (hearts->HeartAmount() < 0 || hearts->HeartAmount() > HeartRechargeManager::MAX_HEART)
            return "the hearts are " + std::to_string(hearts->HeartAmount());
    for (auto* item : scene.FindAll<ItemManager>(true))
        if (item->itemAmount < 0) return "the item count is " + std::to_string(item->itemAmount);

    if (auto* gui = scene.FindActive<GUIManager>()) {
        // A new game has a new HUD (a freed one's reference reads as absent, even if the new
        // one took its place in memory).
        if (scoreKeeper_.Get() != gui) {
            scoreKeeper_ = gui;
            // The baseline restarts with each HUD: after a game of 500 the next starts lower,
            // which would otherwise read as a falling score.
            lastScore_ = gui->Score();
            // The first HUD has just loaded the folder's best: the run plays on top of it.
            if (!bestPlayed_) bestPlayed_ = SaveData::HighScore;
        }
        if (gui->Score() < lastScore_)
            return "the score fell from " + std::to_string(lastScore_) + " to " + std::to_string(gui->Score());
        lastScore_ = gui->Score();
    }

    auto* board = scene.FindActive<BoardManager>();
    if (board && !board->tiles.Empty()) {
        // What the rules read is what the player sees.
        for (int x = 0; x < board->xSize; ++x)
            for (int y = 0; y < board->ySize; ++y)
                if (Tile* tile = board->TileAt(x, y); tile && tile->Render() && tile->Render()->sprite != board->KindAt(x, y))
                    return "the tile at " + std::to_string(x) + "," + std::to_string(y) + " shows another kind than its cell holds";
        // Lines are normal while a match or shift is under way, so they count as broken only when
        // both flags are down.
        if (!BoardManager::IsMatching && !BoardManager::IsShifting && AnyLine(board->Kinds()))
            return "a line stands on the board at rest";
    }
    // What the frame would paint, as the desktop and the web would paint it.
    if (auto broken = drawing_.Check(backend.Drawing(), &scene, [&](const void* picture) { return backend.DrawnName(picture); }))
        return "the frame would paint wrong: " + *broken;
    // Fewer returns than requests is fine here, since an ad may still be open: 3 requests and 2
    // returns pass, 2 and 3 do not.
    if (GameManager::afterAdCount > MyAD::popupRequestCount)
        return "the ad opportunity came back " + std::to_string(GameManager::afterAdCount) + " times for " +
               std::to_string(MyAD::popupRequestCount) + " requests";
    return std::nullopt;
}

// Expects the store to hold the higher of the starting best and every score passed in: from 1200,
// a game of 900 still expects 1200, and one of 1500 expects 1500.
std::optional<std::string> InvariantChecker::AfterGameOver(int score) {
    bestPlayed_ = std::max(bestPlayed_.value_or(0), score);
    // Loading overwrites the static the game itself uses, so its value is set aside first.
    int inMemory = SaveData::HighScore;
    SaveData::LoadHighScore();
    if (SaveData::HighScore != *bestPlayed_)
        return "the stored best score is " + std::to_string(SaveData::HighScore) + ", the best played " +
               std::to_string(*bestPlayed_);
    SaveData::HighScore = inMemory;
    return std::nullopt;
}

// Stricter than the frame check: once no ad can be pending, every request must have come back
// exactly once.
std::optional<std::string> InvariantChecker::Settled() {
    if (GameManager::afterAdCount != MyAD::popupRequestCount)
        return std::to_string(MyAD::popupRequestCount) + " popup requests came back " +
               std::to_string(GameManager::afterAdCount) + " times";
    return std::nullopt;
}
