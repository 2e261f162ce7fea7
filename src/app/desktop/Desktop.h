#pragma once
// The desktop game and its pictures without a window, for main.cpp to call.
//
//   match3 [--window WxH] [--fullscreen] [--font FILE] [--renderer auto|software|accelerated]
//          [--seed S] [--data-dir DIR]
//   match3 --screenshot FILE.png [--scene Menu|Game] [--seed S] [--frames N] [--window WxH]
//                                [--press NAME]... [--swap [--after N]]
//   match3 --record FILE.gif [--frames N] [--seed S] [--window WxH]
//   match3 --replay FILE.m3r [--record FILE.gif] [--window WxH] [--fullscreen]
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/Options.h"
#include "app/desktop/WindowReplay.h"
#include "backends/sdl/RendererChoice.h"

struct DesktopOptions {
    GameOptions game;  // data folder, seed, quiet
    int width = 540, height = 960;
    bool fullscreen = false;
    std::string font;  // empty: the Debian font
    RendererWish renderer = RendererWish::Auto;
};

struct ScreenshotOptions {
    GameOptions game;  // the seed; a data folder only when one is named (else nothing is kept)
    std::string file;
    std::string scene = "Menu";
    int frames = 120;
    int width = 540, height = 960;
    std::string font;
    // Then, in order: presses on the named controls, a line-making swap, and `after` frames.
    std::vector<std::string> presses;
    bool swap = false;
    int after = 0;
    // Set for --record: an animated GIF of a swap and its cascade instead of one picture,
    // `frames` frames long after the board has settled.
    bool record = false;
};

struct DesktopCommand {
    std::optional<DesktopOptions> desktop;       // set when the game is to be played
    std::optional<ScreenshotOptions> screenshot;  // set for --screenshot
    std::string error;                            // set when none is
    std::optional<WindowReplayOptions> replay;    // set for --replay
};

// Reads the desktop words that ParseGameOptions kept aside (GameOptions::desktopArgs).
DesktopCommand ParseDesktopCommand(const GameOptions& game);

// Both return the exit status: 0 when the game ended by quitting or the picture was written;
// 1 with a message on err when the desktop (video, window, font) or the file cannot be had.
int RunDesktop(const DesktopOptions& options, std::ostream& err);
int RunScreenshot(const ScreenshotOptions& options, std::ostream& err);
int RunRecording(const ScreenshotOptions& options, std::ostream& err);
