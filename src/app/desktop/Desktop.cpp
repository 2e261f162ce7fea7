/*
 * Turns the desktop words into one set of options or an error, and carries out the runs for a
 * window, a single PNG and an animated GIF. ParseDesktopCommand only checks words and fills
 * structs; the Run functions take those structs and report failure as a message on err and status
 * 1. The two picture runs share WithoutAWindow, which prepares state, services and backend and
 * then hands the backend to their own lambda. In each run the random stream is seeded and the
 * scenes are registered before the first scene loads, and the backend is destroyed before the
 * player's state it ran on.
 */
#include "app/desktop/Desktop.h"

#include <SDL.h>

#include <charconv>
#include <chrono>
#include <memory>

#include "app/BestGameRecord.h"
#include "app/GameSession.h"
#include "app/WatchedGame.h"
#include "backends/native/NativeNetwork.h"
#include "backends/sdl/GifFile.h"
#include "app/desktop/ScreenScript.h"
#include "backends/sdl/SdlBackend.h"
#include "engine/Random.h"
#include "engine/RunContext.h"
#include "scenes/SceneNames.h"

namespace {
// The whole text must be one number that fits an int: for "12x" from_chars stops before the end,
// so the result is false although out already holds 12. Callers therefore must not use out after a
// false.
bool ParseInt(const std::string& text, int& out) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end && !text.empty();
}

// Splits at the first x of either case, so "540x960" gives 540 and 960, while "540x960x2" fails
// because "960x2" is not wholly a number. Width may have been overwritten even when the result is
// false.
bool ParseSize(const std::string& text, int& width, int& height) {
    auto x = text.find_first_of("xX");
    if (x == std::string::npos) return false;
    return ParseInt(text.substr(0, x), width) && ParseInt(text.substr(x + 1), height) && width >= 64 && height >= 64 &&
           width <= 8192 && height <= 8192;
}

// A given seed of 0 counts as a seed, since the optional is tested and not its value. Without one,
// the clock's tick count makes games differ from run to run.
std::uint64_t SeedOf(const GameOptions& game) {
    if (game.seed) return *game.seed;
    return static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
}

// The first scene: the menu, or the game where a build has no menu yet.
std::string FirstScene(SceneManager& scenes, const std::string& wanted) {
    // Looks only at names already registered, so RegisterGameScenes has to run first.
    if (scenes.IsRegistered(wanted)) return wanted;
    return scenes.IsRegistered(kMenuScene) ? kMenuScene : kGameScene;
}
}  // namespace

// Values are checked while the words are read, combinations only afterwards, so the order of the
// words does not matter. Of a repeated option the last value holds, except that presses add up and
// a second picture file is refused.
DesktopCommand ParseDesktopCommand(const GameOptions& game) {
    const auto& args = game.desktopArgs;
    int width = 540, height = 960, frames = 120, after = 0;
    bool fullscreen = false, swap = false, record = false;
    std::string font, screenshot, scene = kMenuScene;
    std::vector<std::string> presses;
    // These tell an option that was typed from one left at its default: "--frames 120" without a
    // picture is refused, though 120 is the default anyway.
    bool sceneGiven = false, framesGiven = false, afterGiven = false, rendererGiven = false, windowGiven = false;
    RendererWish renderer = RendererWish::Auto;
    // The message is the third member of DesktopCommand; the order here must follow the struct's
    // declaration.
    auto fail = [](std::string message) { return DesktopCommand{std::nullopt, std::nullopt, std::move(message), std::nullopt}; };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& word = args[i];
        if (word == "--fullscreen") {
            fullscreen = true;
            continue;
        }
        if (word == "--swap") {
            swap = true;
            continue;
        }
        // The switches without a value have been dealt with above, so what remains takes the next
        // word as its value, even one that starts with dashes: "--font --swap" names a font file
        // "--swap".
        if (i + 1 >= args.size()) return fail(word + " needs a value");
        const std::string& value = args[++i];
        if (word == "--window") {
            if (!ParseSize(value, width, height))
                return fail("--window takes WIDTHxHEIGHT, each from 64 to 8192, not \"" + value + "\"");
            windowGiven = true;
        } else if (word == "--font") {
            if (value.empty()) return fail("--font needs a file");
            font = value;
        } else if (word == "--renderer") {
            auto wish = ParseRendererWish(value);
            if (!wish) return fail("--renderer takes auto, software or accelerated, not \"" + value + "\"");
            renderer = *wish;
            rendererGiven = true;
        } else if (word == "--screenshot" || word == "--record") {
            if (value.empty()) return fail(word + " needs a file");
            // Both words store their file in screenshot, so a non-empty one means that either was
            // given before; record remembers which.
            if (!screenshot.empty()) return fail("one picture at a time: --screenshot or --record, once");
            screenshot = value;
            record = word == "--record";
        } else if (word == "--press") {
            if (value.empty()) return fail("--press needs the name of a control");
            presses.push_back(value);
        } else if (word == "--after") {
            if (!ParseInt(value, after) || after < 0 || after > 100000)
                return fail("--after takes a whole number from 0 to 100000, not \"" + value + "\"");
            afterGiven = true;
        } else if (word == "--scene") {
            if (value != kMenuScene && value != kGameScene) return fail("--scene takes Menu or Game, not \"" + value + "\"");
            scene = value;
            sceneGiven = true;
        } else if (word == "--frames") {
            if (!ParseInt(value, frames) || frames < 1 || frames > 100000)
                return fail("--frames takes a whole number from 1 to 100000, not \"" + value + "\"");
            framesGiven = true;
        } else {
            return fail("unknown argument \"" + word + "\"");
        }
    }
    // Replay is settled before the picture rules because it shares --record with them but fills a
    // different struct. A file with record unset can only have come from --screenshot, which a
    // replay does not take.
    if (game.replay) {
        if (sceneGiven || framesGiven || swap || afterGiven || !presses.empty() || (!screenshot.empty() && !record))
            return fail("--replay plays the record as it is: it takes --record FILE.gif, --window, --fullscreen, --font "
                        "and --renderer");
        if (record && (fullscreen || rendererGiven))
            return fail("--replay --record writes a GIF without a window: --fullscreen and --renderer make no sense there");
        WindowReplayOptions replay;
        replay.record = *game.replay;
        replay.gif = screenshot;
        // Without --window the replay keeps the default size of its own options, not the 540 by
        // 960 set above.
        if (windowGiven) replay.width = width, replay.height = height;
        replay.fullscreen = fullscreen;
        replay.font = font;
        replay.renderer = renderer;
        DesktopCommand command;
        command.replay = replay;
        return command;
    }
    // No picture file means the game is to be played, so words that only steer a picture are
    // refused rather than silently ignored.
    if (screenshot.empty()) {
        if (sceneGiven || framesGiven || swap || afterGiven || !presses.empty())
            return fail("--scene, --frames, --press, --swap and --after go with --screenshot");
        return {DesktopOptions{game, width, height, fullscreen, font, renderer}, std::nullopt, "", std::nullopt};
    }
    if (fullscreen) return fail("--fullscreen makes no sense with --screenshot or --record");
    // A picture is always painted by the software renderer, the same on every machine.
    if (rendererGiven) return fail(std::string("--renderer makes no sense with ") + (record ? "--record" : "--screenshot"));
    if (afterGiven && !swap) return fail("--after counts the frames after --swap");
    if (record && (sceneGiven || swap || afterGiven || !presses.empty()))
        return fail("--record plays the Game scene and makes its own swap; it takes --frames, --seed and --window");
    // A recording is shorter than the 120 frames a screenshot runs by default, but a typed
    // --frames still wins.
    if (record && !framesGiven) frames = 90;
    ScreenshotOptions options;
    options.game = game;
    options.file = screenshot;
    options.scene = record ? kGameScene : scene;
    options.frames = frames;
    options.width = width;
    options.height = height;
    options.font = font;
    options.presses = presses;
    options.swap = swap;
    options.after = after;
    options.record = record;
    return {std::nullopt, options, "", std::nullopt};
}

int RunDesktop(const DesktopOptions& options, std::ostream& err) {
    // Declared before the session, which is given its address, so that it is destroyed after it.
    native::NativeNetwork network;
    GameSession session(options.game, &network);
    if (!session.Ready()) {
        err << session.Problem() << '\n';
        return 1;
    }
    try {
        SdlBackendOptions backendOptions;
        backendOptions.width = options.width;
        backendOptions.height = options.height;
        backendOptions.fullscreen = options.fullscreen;
        backendOptions.fontPath = options.font;
        backendOptions.renderer = options.renderer;
        SdlBackend backend(backendOptions);
        Random::Seed(SeedOf(options.game));
        SceneManager& scenes = backend.engine().Scenes();
        RegisterGameScenes(scenes);
        // Stands before the first scene loads and, declared after the backend, goes before the
        // engine it was given.
        GameRecorder recorder(backend.engine(), KeepIfBest);
        OfferWatching(backend.engine());
        scenes.LoadNow(FirstScene(scenes, kMenuScene));
        backend.Run();
    } catch (const DesktopError& e) {
        err << "match3: " << e.what() << "\n";
        return 1;
    }
    return 0;
}

namespace {
// Runs `make` on the game without a window or sound, from a fresh player's state unless a
// data folder is named; returns the exit status.
template <class Make>
int WithoutAWindow(const ScreenshotOptions& options, std::ostream& err, Make make) {
    // No window and no sound: SDL's offscreen video and its silent audio, whatever the
    // desktop around us has.
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
    GameOptions game = options.game;
    // Just one of these two is filled. Both are declared outside the try block so that they
    // outlive the backend inside it.
    std::optional<GameSession> session;
    std::optional<RunContext> run;
    native::NativeNetwork network;
    if (game.dataDir) {
        session.emplace(game, &network);
        if (!session->Ready()) {
            err << session->Problem() << '\n';
            return 1;
        }
    } else {
        // A picture is made from a fresh player's state (a run of its own, on an in-memory
        // store) and leaves no trace.
        run.emplace();
        std::string problem;
        if (!InstallGamesService(game, &network, std::nullopt, problem)) {
            err << problem << '\n';
            return 1;
        }
    }
    try {
        SdlBackendOptions backendOptions;
        backendOptions.width = options.width;
        backendOptions.height = options.height;
        backendOptions.fontPath = options.font;
        // Frames do not wait for real time here, so hundreds of them can be made at once.
        backendOptions.virtualClock = true;
        backendOptions.renderer = RendererWish::Software;
        backendOptions.audio = false;
        backendOptions.openLinks = false;
        SdlBackend backend(backendOptions);
        // Unlike a played game, a picture without a seed uses 1 and not the clock, so repeated
        // runs draw the same random stream.
        Random::Seed(game.seed.value_or(1));
        SceneManager& scenes = backend.engine().Scenes();
        RegisterGameScenes(scenes);
        OfferWatching(backend.engine());
        scenes.LoadNow(FirstScene(scenes, options.scene));
        std::string error;
        // The callback must fill error before it returns false, as that text is all the user gets
        // to see.
        if (!make(backend, error)) {
            err << "match3: " << error << "\n";
            return 1;
        }
    } catch (const DesktopError& e) {
        err << "match3: " << e.what() << "\n";
        return 1;
    }
    return 0;
}

// Frames for a press to be delivered and what it opens to come up.
constexpr int kFramesAfterPress = 45;
// Frames for the Game scene to fade in and its board to settle before a recorded swap.
constexpr int kFramesBeforeRecording = 60;
// A shared board answers in real time, which frames made without a window outrun: after a
// press, the picture waits about a second of real time for what the service sends.
void WaitForTheService(SdlBackend& backend) {
    // Sixty waits of 16 ms make 960 ms plus the time of the frames. A frame runs after each wait
    // so that the game can take up what has arrived meanwhile.
    for (int i = 0; i < 60; ++i) {
        SDL_Delay(16);
        backend.Frame();
    }
}
}  // namespace

int RunScreenshot(const ScreenshotOptions& options, std::ostream& err) {
    return WithoutAWindow(options, err, [&](SdlBackend& backend, std::string& error) {
        backend.Frames(options.frames);
        for (const std::string& name : options.presses) {
            // The name is looked up in the scene active at that moment, so a later press can name
            // a control that an earlier one brought up.
            if (!screenscript::Tap(backend, name)) {
                error = "--press: the scene " + backend.engine().Scenes().ActiveName() + " has no \"" + name + "\"";
                return false;
            }
            backend.Frames(kFramesAfterPress);
            if (options.game.leaderboard) WaitForTheService(backend);
        }
        if (options.swap) {
            if (!screenscript::SwapALine(backend)) {
                error = "--swap: no swap on this board makes a line";
                return false;
            }
            // SwapALine has already run three frames, one for each mouse event, so even with 0
            // here the picture lies just past the release.
            backend.Frames(options.after);
        }
        return backend.SavePng(options.file, error);
    });
}

int RunRecording(const ScreenshotOptions& options, std::ostream& err) {
    return WithoutAWindow(options, err, [&](SdlBackend& backend, std::string& error) {
        backend.Frames(kFramesBeforeRecording);
        if (!screenscript::SwapALine(backend)) {
            error = "--record: no swap on this board makes a line";
            return false;
        }
        GifFile gif;
        // This capture only gives the GIF its size; it is not added as a picture.
        SDL_Surface* first = backend.Capture();
        if (!first) {
            error = std::string("cannot read the frame back (") + SDL_GetError() + ")";
            return false;
        }
        bool ok = gif.Open(options.file, first->w, first->h, error);
        SDL_FreeSurface(first);
        // Every other frame, 30 a second: hundredths of 3 and 4 in turn keep the pace.
        for (int frame = 0; ok && frame < options.frames; frame += 2) {
            // With 90 frames the loop adds 45 pictures, 23 of 3 hundredths and 22 of 4, which
            // makes 1.57 seconds. An odd count is rounded up: 91 gives 46 pictures and runs 92
            // frames.
            backend.Frames(2);
            SDL_Surface* picture = backend.Capture();
            // A null picture skips Add and ends the loop; SDL_FreeSurface accepts null, so the
            // cleanup below needs no test.
            ok = picture && gif.Add(picture, (frame / 2) % 2 ? 4 : 3, error);
            if (!picture) error = std::string("cannot read the frame back (") + SDL_GetError() + ")";
            SDL_FreeSurface(picture);
        }
        // Close comes first in the condition so that it runs even after a failed picture.
        return gif.Close(error) && ok;
    });
}
