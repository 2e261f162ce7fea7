#pragma once
// What an app that shows the page in a view of its own (our Android app) hears from the game
// through the page (page/host.js): the scene that shows, since the screen stays on in a game
// only, and that the game has quit, since the app then closes.
class Engine;

namespace web_host {
// After each frame: tells the page when another scene shows, and once when the game quits.
void AfterFrame(Engine& engine);
}  // namespace web_host
