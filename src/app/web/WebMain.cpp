// match3 in a browser. main() only waits: the page first fills the data folder from the
// browser's storage (page.js), then calls match3_start; from there the page calls in for
// every frame and every input.
#include <emscripten.h>
#include <malloc.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/BestGameRecord.h"
#include "app/GameSession.h"
#include "app/StateView.h"
#include "app/WatchedGame.h"
#include "backends/web/WebBackend.h"
#include "backends/web/WebHost.h"
#include "backends/web/WebLog.h"
#include "backends/web/WebNetwork.h"
#include "backends/web/WebStorage.h"
#include "board/BoardManager.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "persistence/SaveData.h"
#include "persistence/TextCodec.h"
#include "scenes/SceneNames.h"
#include "services/GamesService.h"

namespace {
// The font the build cut to the game's glyphs, in the page's data file.
constexpr const char* kFont = "/assets/font.ttf";

struct Game {
    WebNetwork network;
    std::optional<GameSession> session;
    std::unique_ptr<WebBackend> backend;
    std::unique_ptr<GameRecorder> recorder;  // made after the back end, so gone before it
};
Game* game = nullptr;
std::string stateJson;
}  // namespace

extern "C" {
// storageKept: the browser gave us its storage; false: the game runs in memory only.
int Start(int storageKept, double seed, float cssWidth, float cssHeight, float pixelRatio);

EMSCRIPTEN_KEEPALIVE int match3_start(int storageKept, double seed, float cssWidth, float cssHeight, float pixelRatio) {
    // Nothing may leave for the page: it would stop the runtime with a bare number.
    try {
        return Start(storageKept, seed, cssWidth, cssHeight, pixelRatio);
    } catch (const std::exception& e) {
        Log::Error(std::string("Web: the game cannot start (") + e.what() + ")");
        return 0;
    }
}
}

int Start(int storageKept, double seed, float cssWidth, float cssHeight, float pixelRatio) {
    if (game) return 1;
    game = new Game;
    GameOptions options;
    if (storageKept) options.dataDir = web_storage::kDataDir;
    if (storageKept) web_storage::SyncAfterEveryCommit();
    // The shared board is the page's own server's (match3-server serves both); a plain host
    // without one leaves the board showing this device's scores.
    options.leaderboard = "";
    game->session.emplace(options, &game->network);
    if (!game->session->Ready()) {
        // The folder could not be used after all: the game goes on with nothing kept.
        Log::Error(game->session->Problem());
        game->session.reset();
        options.dataDir.reset();
        game->session.emplace(options, &game->network);
        if (!game->session->Ready()) Log::Error(game->session->Problem());
    }
    game->backend = std::make_unique<WebBackend>(kFont);
    // The random stream is the engine's.
    Random::Seed(static_cast<std::uint64_t>(seed));
    game->backend->Resize(cssWidth, cssHeight, pixelRatio);
    SceneManager& scenes = game->backend->engine().Scenes();
    RegisterGameScenes(scenes);
    game->recorder = std::make_unique<GameRecorder>(game->backend->engine(), KeepIfBest);
    OfferWatching(game->backend->engine());
    // The change to a game would otherwise paint the Game scene's art in its first frames.
    game->backend->PaintAheadIn(kMenuScene, kGameScene);
    scenes.LoadNow(kMenuScene);
    return 1;
}

extern "C" {

// False once the game has quit (the Menu's exit or back key): the page stops its frames.
EMSCRIPTEN_KEEPALIVE int match3_frame(double nowMs) {
    if (!game || !game->backend) return 0;
    Engine& engine = game->backend->engine();
    if (engine.QuitRequested()) return 0;
    game->backend->Frame(nowMs);
    game->backend->Audio().SetSilent(SaveData::MusicOnOff != "ON" && SaveData::SFXOnOff != "ON");
    web_host::AfterFrame(engine);
    return engine.QuitRequested() ? 0 : 1;
}

EMSCRIPTEN_KEEPALIVE void match3_resize(float cssWidth, float cssHeight, float pixelRatio) {
    if (game && game->backend) game->backend->Resize(cssWidth, cssHeight, pixelRatio);
}
EMSCRIPTEN_KEEPALIVE void match3_insets(float left, float top, float right, float bottom) {
    if (game && game->backend) game->backend->SafeInsets(left, top, right, bottom);
}
EMSCRIPTEN_KEEPALIVE void match3_pointer(int kind, float x, float y) {
    if (game && game->backend) game->backend->Pointer(kind, x, y);
}
EMSCRIPTEN_KEEPALIVE void match3_back(int backspace) {
    if (game && game->backend) game->backend->BackKey(backspace != 0);
}
EMSCRIPTEN_KEEPALIVE void match3_focus(int gained) {
    if (game && game->backend) game->backend->Focus(gained != 0);
}
EMSCRIPTEN_KEEPALIVE void match3_page_hidden() {
    if (game && game->backend) game->backend->PageHidden();
}
EMSCRIPTEN_KEEPALIVE void match3_page_shown() {
    if (game && game->backend) game->backend->PageShown();
}
EMSCRIPTEN_KEEPALIVE void match3_audio_unlocked() {
    if (game && game->backend) game->backend->Audio().Unlock();
}
// The browser is online again: scores held back may go.
EMSCRIPTEN_KEEPALIVE void match3_online() {
    if (game && game->backend) games::OnlineAgain();
}
EMSCRIPTEN_KEEPALIVE void match3_storage_failed(const char* message) {
    Log::Warning(std::string("Storage: ") + message);
}
EMSCRIPTEN_KEEPALIVE const char* match3_state() {
    stateJson = game && game->backend ? StateViewJson(game->backend->engine()) : "{}";
    return stateJson.c_str();
}
// The record kept with the best score, in Base64 ("" when none): the browser tests replay it.
EMSCRIPTEN_KEEPALIVE const char* match3_best_record() {
    const std::string record = SaveData::LoadBestGameRecord(SaveData::HighScore);
    stateJson = TextCodec::Base64Encode(std::vector<std::uint8_t>(record.begin(), record.end()));
    return stateJson.c_str();
}
EMSCRIPTEN_KEEPALIVE double match3_frame_work() { return game && game->backend ? game->backend->LastFrameWork() : 0; }
// For measurements: the board is cascading; the bytes the program has allocated.
EMSCRIPTEN_KEEPALIVE int match3_cascading() { return BoardManager::IsMatching ? 1 : 0; }
EMSCRIPTEN_KEEPALIVE double match3_heap_used() { return static_cast<double>(mallinfo().uordblks); }
EMSCRIPTEN_KEEPALIVE double match3_art_painted() { return game && game->backend ? static_cast<double>(game->backend->ArtPainted()) : 0; }
// The last frame's text: 0 lines, 1 their glyphs, 2 their drawing operations, 3 the lines
// drawn glyph by glyph.
EMSCRIPTEN_KEEPALIVE int match3_text_counts(int which) {
    if (!game || !game->backend) return 0;
    const TextFrameCounts& t = game->backend->TextCounts();
    return which == 0 ? t.lines : which == 1 ? t.glyphs : which == 2 ? t.ops : t.byGlyph;
}
EMSCRIPTEN_KEEPALIVE int match3_presents(int which) {
    if (!game || !game->backend) return 0;
    const auto& p = game->backend->Presents();
    return which == 0 ? p.whole : which == 1 ? p.parts : p.unchanged;
}
}

int main() {
    web_log::WriteToConsole();
    // The page starts the game once its storage is ready; the runtime stays for its calls.
    EM_ASM({ Module.match3Boot(); });
    emscripten_exit_with_live_runtime();
}
