#include "app/desktop/WindowReplay.h"

#include <SDL.h>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>

#include "app/GameReplay.h"
#include "app/ScratchRun.h"
#include "backends/sdl/GifFile.h"
#include "backends/sdl/SdlBackend.h"

namespace {
constexpr int kReplayWidth = 540;
// A GIF is kept small: half the window's width, a picture every tenth of a second of the game.
constexpr int kGifWidth = 270;
constexpr double kGifFrameSeconds = 0.1;
constexpr double kHoldStep = 1.0 / 60;

// The size asked for, or the given width at the recorded screen's shape (the engine's
// screen stays the recorded one, drawn scaled to whatever the window is).
void SizeFor(const replay::GameRecord& record, int wantedWidth, int& width, int& height) {
    width = wantedWidth;
    const double aspect = record.view.width > 0 ? static_cast<double>(record.view.height) / record.view.width : 16.0 / 9;
    height = static_cast<int>(std::lround(width * aspect));
}

// Pictures of the frames as the game's clock reaches each tenth of a second; each shown until
// the next, in hundredths rounded so that the GIF keeps the game's pace over its length.
class GifTaker {
public:
    bool Open(const std::string& path, SdlBackend& backend, std::string& error) {
        SDL_Surface* first = backend.Capture();
        if (!first) {
            error = std::string("cannot read the frame back (") + SDL_GetError() + ")";
            return false;
        }
        pending_.reset(first);
        return gif_.Open(path, first->w, first->h, error, true);
    }
    // After each frame of time dt.
    bool After(double dt, SdlBackend& backend, std::string& error) {
        time_ += dt;
        if (time_ < nextPicture_) return true;
        nextPicture_ += kGifFrameSeconds * std::ceil((time_ - nextPicture_ + 1e-9) / kGifFrameSeconds);
        return Flush(backend.Capture(), error);
    }
    bool Close(std::string& error) {
        bool ok = Flush(nullptr, error);
        return gif_.Close(error) && ok;
    }

private:
    // Writes the picture waiting, shown until now, and keeps next to wait in its place.
    bool Flush(SDL_Surface* next, std::string& error) {
        std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> taken(next, SDL_FreeSurface);
        if (!pending_) return true;
        const int hundredths = std::max(static_cast<int>(std::lround(time_ * 100)) - shownUntil_, 1);
        shownUntil_ += hundredths;
        const bool ok = gif_.Add(pending_.get(), hundredths, error);
        pending_ = std::move(taken);
        return ok;
    }

    GifFile gif_;
    std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> pending_{nullptr, SDL_FreeSurface};
    double time_ = 0, nextPicture_ = kGifFrameSeconds;
    int shownUntil_ = 0;
};
}  // namespace

int RunWindowReplay(const WindowReplayOptions& options, std::ostream& out, std::ostream& err) {
    replay::GameRecord record;
    std::string error;
    if (!ReadRecordFile(options.record, record, error)) {
        err << "match3: " << error << "\n";
        return 1;
    }
    const bool toGif = !options.gif.empty();
    // The viewer's run keeps nothing: no heart spent, no best or score stored.
    ScratchRun run;
    try {
        SdlBackendOptions backendOptions;
        if (options.width > 0) {
            backendOptions.width = options.width;
            backendOptions.height = options.height;
        } else {
            SizeFor(record, toGif ? kGifWidth : kReplayWidth, backendOptions.width, backendOptions.height);
        }
        backendOptions.fullscreen = options.fullscreen;
        backendOptions.fontPath = options.font;
        backendOptions.renderer = options.renderer;
        backendOptions.title = "Match Three: a recorded game";
        backendOptions.openLinks = false;
        if (toGif) {
            // A picture is painted in memory by the software renderer, the same on every machine.
            SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
            backendOptions.renderer = RendererWish::Software;
            backendOptions.audio = false;
        }
        SdlBackend backend(backendOptions);
        ReplayLimits limits;
        // Watched, a game takes as long as it took; the limit on a replay's own time is the server's.
        limits.maxWallSeconds = std::numeric_limits<double>::infinity();
        RecordPlayback playback(backend.engine(), record, limits);
        if (!playback.Result().accepted) {
            err << "match3: \"" << options.record << "\" is refused: " << playback.Result().refusal << "\n";
            return 1;
        }
        std::optional<GifTaker> gif;
        if (toGif) {
            gif.emplace();
            if (!gif->Open(options.gif, backend, error)) {
                err << "match3: " << error << "\n";
                return 1;
            }
        }
        // Each frame waits for its moment on the wall clock: the game as fast as it was played.
        const std::uint64_t frequency = SDL_GetPerformanceFrequency(), start = SDL_GetPerformanceCounter();
        double due = 0;
        auto pace = [&](double dt) {
            due += dt;
            if (!options.paced || toGif) return;
            const double now = static_cast<double>(SDL_GetPerformanceCounter() - start) / static_cast<double>(frequency);
            if (due > now) SDL_Delay(static_cast<Uint32>((due - now) * 1000));
        };
        bool stopped = false, playing = true;
        while (playing && !stopped) {
            const double dt = playback.NextStep();
            stopped = backend.SteppedFrame([&] { playing = playback.Next(); });
            if (gif && !gif->After(dt, backend, error)) break;
            pace(dt);
        }
        const ReplayResult result = playback.Result();
        // The game's own end shows its panel with the final score: it stays up a moment.
        std::int64_t milliseconds = backend.engine().Milliseconds();
        for (double held = 0; error.empty() && !stopped && held < options.holdSeconds; held += kHoldStep) {
            milliseconds += 16;
            stopped = backend.SteppedFrame([&] { backend.engine().RunFrame(kHoldStep, milliseconds); });
            if (gif && !gif->After(kHoldStep, backend, error)) break;
            pace(kHoldStep);
        }
        if (gif && !gif->Close(error)) {
            err << "match3: " << error << "\n";
            return 1;
        }
        if (!error.empty()) {
            err << "match3: " << error << "\n";
            return 1;
        }
        if (!result.accepted) {
            err << "match3: \"" << options.record << "\" is refused: " << result.refusal << "\n";
            return 1;
        }
        out << ReplaySummary(record, result) << (stopped ? " stopped" : "") << "\n";
    } catch (const DesktopError& e) {
        err << "match3: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
