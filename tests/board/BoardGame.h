#pragma once
// A Game scene with the real board and what it leans on (play state, HUD with the timer
// bar's centre marker, sound effects), run on the headless back end and driven with real
// pointer events.
#include <memory>
#include <string>
#include <vector>

#include "backends/headless/HeadlessBackend.h"
#include "board/BoardManager.h"
#include "board/EffectTile.h"
#include "board/Tile.h"
#include "engine/Audio.h"
#include "engine/ClassWide.h"
#include "engine/RunContext.h"
#include "engine/Scene.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/ui/LayoutRect.h"
#include "engine/ui/UiImage.h"
#include "play/GUIManager.h"
#include "scenes/GameScene.h"
#include "shell/GameManager.h"
#include "shell/SFXManager.h"
#include "support/BoardText.h"

// The sound of each clip, in the order of the clip values.
inline const std::vector<std::string> kClipNames = {"select", "swap", "clear", "use_item", "button", "buy", "fail", "success"};

struct BoardGame {
    struct Credit {
        BoardManager::ColumnCredit column;
        int combo;
    };

    explicit BoardGame(int columns = 8, int rows = 9) {
        backend.engine().Scenes().Register("Game", [columns, rows](Scene& scene) { Build(scene, columns, rows); });
        BoardManager::onColumnCredited = [this](const BoardManager::ColumnCredit& c) { credits.push_back({c, BoardManager::combo}); };
        Load();
    }
    ~BoardGame() { BoardManager::onColumnCredited = nullptr; }
    BoardGame(const BoardGame&) = delete;
    BoardGame& operator=(const BoardGame&) = delete;

    static void Build(Scene& scene, int columns, int rows) {
        scene.CreateObject("GameManager").Add<GameManager>();

        SceneObject& sounds = scene.CreateObject("SFXManager");
        sounds.Add<SFXManager>();
        for (const std::string& name : kClipNames) sounds.Add<AudioSource>().clip = AudioClip::Named(name);

        SceneObject& canvas = BuildCanvas(scene);
        auto& gui = scene.CreateObject("HUD", &canvas).Add<GUIManager>();
        gui.GAME_TIME = 100000;  // the clock never runs out during a test
        SceneObject& marker = scene.CreateObject("TimerBarCenter", &canvas);
        marker.localPosition = {0, 760, 0};
        marker.Add<LayoutRect>().size = {60, 60};
        marker.Add<UiImage>();
        marker.SetActive(false);
        gui.imageTimerBarCenter = &marker;

        BuildGameBoard(scene);
        auto* board = scene.FindActive<BoardManager>();
        board->xSize = columns;
        board->ySize = rows;
    }

    // (Re)loads the scene and runs its first frame, in which the board is built and dealt.
    void Load() {
        backend.engine().Scenes().LoadNow("Game");
        backend.Frame();
        GameManager::Instance()->iPlayState = GameManager::PLAY_STATE;
        board = BoardManager::Instance();
    }

    Tile* TileAt(int x, int y) const { return board->TileAt(x, y); }
    EffectTile* EffectAt(int x, int y) const { return TileAt(x, y)->Object().FindInChildren<EffectTile>(); }
    SceneObject* Marker() const { return GUIManager::Instance()->imageTimerBarCenter.Get(); }
    Vec2 ScreenPoint(int x, int y) { return backend.ScreenPointOfWorldObject(TileAt(x, y)->Object()); }
    bool Tinted(int x, int y) const { return TileAt(x, y)->Render()->color == Tile::selectedColor; }
    std::size_t Played(const std::string& clip) const { return backend.audio.CountOf(clip); }

    // A press on the tile, one frame; then the pointer moves by delta (screen pixels, y up),
    // one frame, in which the drag reaches the pressed tile.
    void Press(int x, int y) {
        pressedAt = ScreenPoint(x, y);
        backend.PointerDown(pressedAt);
        backend.Frame();
    }
    void DragBy(Vec2 delta) {
        backend.PointerMove(pressedAt + delta);
        backend.Frame();
    }
    void Release() {
        backend.PointerUp(backend.engine().PointerPosition());
        backend.Frame();
    }
    void Swipe(int x, int y, Vec2 delta) {
        Press(x, y);
        DragBy(delta);
        Release();
    }
    // A drag well past the threshold towards a neighbour: dx, dy in {-1, 0, 1}.
    void SwipeTowards(int x, int y, int dx, int dy) {
        float reach = 0.6f * BoardManager::TileSize();
        Swipe(x, y, Vec2{static_cast<float>(dx), static_cast<float>(dy)} * reach);
    }

    static bool AtRest() { return !BoardManager::IsMatching && !BoardManager::IsShifting; }
    bool Settle() { return backend.RunUntil(AtRest, 60); }

    // Made first and dropped last: a run of the game from the program's start, on a store of
    // its own, whatever earlier tests in this process left in theirs.
    struct FreshRun {
        FreshRun() { ClassWide::ResetAll(); }
        ~FreshRun() { ClassWide::ResetAll(); }
        RunContext run;
    } freshRun;
    HeadlessBackend backend;
    BoardManager* board = nullptr;
    std::vector<Credit> credits;
    Vec2 pressedAt{};
};
