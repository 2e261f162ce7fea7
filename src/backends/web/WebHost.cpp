/*
 * Compares the engine's state with what the page was last told and passes on changes, doing
 * nothing where the page has no match3Host.
 */
#include "backends/web/WebHost.h"

#include <emscripten.h>

#include <string>

#include "engine/Engine.h"

namespace {
EM_JS(void, match3_host_scene, (const char* name), {
    if (Module.match3Host) Module.match3Host.scene(UTF8ToString(name));
});
EM_JS(void, match3_host_quit, (), {
    if (Module.match3Host) Module.match3Host.quit();
});

std::string shownScene;
bool quitTold = false;
}  // namespace

void web_host::AfterFrame(Engine& engine) {
    if (engine.QuitRequested()) {
        if (!quitTold) match3_host_quit();
        quitTold = true;
        // Once the game has quit, scene changes are no longer reported.
        return;
    }
    const Scene* scene = engine.Scenes().Active();
    if (!scene || scene->Name() == shownScene) return;
    shownScene = scene->Name();
    match3_host_scene(shownScene.c_str());
}
