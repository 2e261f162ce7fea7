/*
 * Turns the command-line words into either a windowed run or a screenshot run, and carries each
 * out. ParseDesktopCommand opens nothing: it fills one of two option sets, or neither and a
 * message. RunDesktop and RunScreenshot then follow the same path: settle where preferences live,
 * build the SDL backend, seed the random numbers, register the scenes, load the first one, run
 * frames. That order matters, since FirstScene asks which scenes are registered. Both return 0 on
 * success and 1 on a reported failure.
 */
#include "backends/sdl/Desktop.h"

#include <SDL.h>

#include <charconv>
#include <chrono>
#include <memory>

#include "app/GameSession.h"
#include "backends/sdl/SdlBackend.h"
#include "engine/Random.h"
#include "engine/prefs/PreferenceStore.h"
#include "scenes/SceneNames.h"

namespace {
// The whole text must be the number: from_chars takes no leading space or plus sign, and ptr ==
// end refuses anything left over, so "12a" fails.
bool ParseInt(const std::string& text, int& out) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end && !text.empty();
}

// Splits at the first x, so "800x600" gives 800 and 600, while "800x600x2" fails because "600x2"
// is not a whole number. A failed call may already have written width, so the caller must not go
// on with it.
bool ParseSize(const std::string& text, int& width, int& height) {
    auto x = text.find_first_of("xX");
    if (x == std::string::npos) return false;
    return ParseInt(text.substr(0, x), width) && ParseInt(text.substr(x + 1), height) && width >= 64 && height >= 64 &&
           width <= 8192 && height <= 8192;
}

// A seed given by the player, zero included, is used as it is; otherwise the clock's tick count
// makes runs differ.
std::uint64_t SeedOf(const GameOptions& game) {
    if (game.seed) return *game.seed;
    return static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
}

// The first scene: the menu, or the game where a build has no menu yet.
std::string FirstScene(SceneManager& scenes, const std::string& wanted) {
    if (scenes.IsRegistered(wanted)) return wanted;
    return scenes.IsRegistered(kMenuScene) ? kMenuScene : kGameScene;
}
}  // namespace

DesktopCommand ParseDesktopCommand(const GameOptions& game) {
    const auto& args = game.desktopArgs;
    int width = 540, height = 960, frames = 120;
    bool fullscreen = false;
    std::string font, screenshot, scene = kMenuScene;
    // The defaults cannot show whether an option was typed: "--frames 120" equals the default and
    // must still be refused without --screenshot.
    bool sceneGiven = false, framesGiven = false;
    auto fail = [](std::string message) { return DesktopCommand{std::nullopt, std::nullopt, std::move(message)}; };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& word = args[i];
        if (word == "--fullscreen") {
            fullscreen = true;
            continue;
        }
        if (i + 1 >= args.size()) return fail(word + " needs a value");
        // Steps past the value here, so that the loop's own step lands on the next option: with
        // "--window 800x600 --fullscreen" i goes 0, 1, then 2.
        const std::string& value = args[++i];
        if (word == "--window") {
            if (!ParseSize(value, width, height))
                return fail("--window takes WIDTHxHEIGHT, each from 64 to 8192, not \"" + value + "\"");
        } else if (word == "--font") {
            if (value.empty()) return fail("--font needs a file");
            font = value;
        } else if (word == "--screenshot") {
            if (value.empty()) return fail("--screenshot needs a file");
            screenshot = value;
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
    // An empty file name was refused above, so empty here means the option was not given. Checking
    // after the loop lets the options come in any order.
    if (screenshot.empty()) {
        if (sceneGiven || framesGiven) return fail("--scene and --frames go with --screenshot");
        return {DesktopOptions{game, width, height, fullscreen, font}, std::nullopt, ""};
    }
    if (fullscreen) return fail("--fullscreen makes no sense with --screenshot");
    return {std::nullopt, ScreenshotOptions{game, screenshot, scene, frames, width, height, font}, ""};
}

// The session is built before the backend and outlives it, as the backend is destroyed at the end
// of the try block.
int RunDesktop(const DesktopOptions& options, std::ostream& err) {
    GameSession session(options.game, err);
    if (!session.Ready()) return 1;
    try {
        SdlBackendOptions backendOptions;
        backendOptions.width = options.width;
        backendOptions.height = options.height;
        backendOptions.fullscreen = options.fullscreen;
        backendOptions.fontPath = options.font;
        SdlBackend backend(backendOptions);
        // Seeded before the first scene loads, so that any random draw made while loading already
        // follows the seed.
        Random::Seed(SeedOf(options.game));
        SceneManager& scenes = backend.engine().Scenes();
        RegisterGameScenes(scenes);
        scenes.LoadNow(FirstScene(scenes, kMenuScene));
        backend.Run();
    } catch (const DesktopError& e) {
        err << "match3: " << e.what() << "\n";
        return 1;
    }
    return 0;
}

int RunScreenshot(const ScreenshotOptions& options, std::ostream& err) {
    // No window and no sound: SDL's offscreen video and its silent audio, whatever the
    // desktop around us has.
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
    GameOptions game = options.game;
    // Stays null when a data directory is given; otherwise it holds the store that was installed
    // before, until the guard below puts it back.
    std::unique_ptr<PreferenceStore> previous;
    std::optional<GameSession> session;
    if (game.dataDir) {
        session.emplace(game, err);
        if (!session->Ready()) return 1;
    } else {
        // A picture is made from a fresh player's state and leaves no trace.
        previous = Preferences::Install(PreferenceStore::InMemory());
    }
    // Runs on every way out from here on, exceptions included. Being declared outside the try
    // block, it acts after the backend is gone, so the backend keeps the in-memory store for its
    // whole life.
    struct RestorePreferences {
        std::unique_ptr<PreferenceStore>& previous;
        ~RestorePreferences() {
            if (previous) Preferences::Install(std::move(previous));
        }
    } restore{previous};
    try {
        SdlBackendOptions backendOptions;
        backendOptions.width = options.width;
        backendOptions.height = options.height;
        backendOptions.fontPath = options.font;
        backendOptions.virtualClock = true;
        backendOptions.softwareRenderer = true;
        backendOptions.audio = false;
        backendOptions.openLinks = false;
        SdlBackend backend(backendOptions);
        // Without a seed this falls back to 1 rather than to the clock, so repeated pictures start
        // from the same random state.
        Random::Seed(game.seed.value_or(1));
        SceneManager& scenes = backend.engine().Scenes();
        RegisterGameScenes(scenes);
        scenes.LoadNow(FirstScene(scenes, options.scene));
        backend.Frames(options.frames);
        std::string error;
        // A failed save comes back as a message and not as a DesktopError, so it is reported here
        // with the same exit code.
        if (!backend.SavePng(options.file, error)) {
            err << "match3: " << error << "\n";
            return 1;
        }
    } catch (const DesktopError& e) {
        err << "match3: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
