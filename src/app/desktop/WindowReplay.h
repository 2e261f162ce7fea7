#pragma once
// A game's record played back where it can be seen: in a window at the recorded pace, the
// game drawn as it was played, or without a window into an animated GIF. The rules are fed
// the recorded frames exactly as the headless replay feeds them, so the game reaches the
// same score; the final panel stays up a moment, then the replay ends.
#include <ostream>
#include <string>

#include "backends/sdl/RendererChoice.h"

struct WindowReplayOptions {
    std::string record;  // the record's file
    std::string gif;     // set: the replay goes to this animated GIF, without a window
    // 0: as wide as kReplayWidth (kGifWidth for a GIF), as tall as the recorded screen's shape.
    int width = 0, height = 0;
    bool fullscreen = false;
    std::string font;
    RendererWish renderer = RendererWish::Auto;
    bool paced = true;          // at the recorded pace; tests play it as fast as it goes
    double holdSeconds = 3;     // the final panel shown this long (the viewer may stop it sooner)
};

// Prints the replayed game's line on out ("replay: score=..."); 0 when it played, 1 with a
// message on err when the record is refused or the window or the file cannot be had.
int RunWindowReplay(const WindowReplayOptions& options, std::ostream& out, std::ostream& err);
