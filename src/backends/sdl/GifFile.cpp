/*
 * Encodes equally sized RGBA frames into one looping GIF through giflib. Open writes the header,
 * the shared palette and the looping extension; each Add maps a frame to palette indices and
 * writes it as one picture; Close ends the file. When only changes are wanted, shown_ carries the
 * last frame's indices from one Add to the next, to find the changed rectangle and mask what
 * stayed the same. Calls must come in that order, and the destructor closes a file still open but
 * drops its error.
 */
#include "backends/sdl/GifFile.h"

#include <SDL.h>
#include <gif_lib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include <fcntl.h>

namespace {
constexpr int kReds = 6, kGreens = 7, kBlues = 6;
// The first index the palette leaves free: a pixel that shows what was there before.
constexpr int kSeeThrough = kReds * kGreens * kBlues;

// giflib returns null for a code it has no text for, and a std::string must not be built from
// null.
std::string GifError(int code) {
    const char* text = GifErrorString(code);
    return text ? text : "unknown GIF error";
}
}  // namespace

GifFile::~GifFile() {
    std::string ignored;
    Close(ignored);
}

bool GifFile::Open(const std::string& path, int width, int height, std::string& error, bool onlyChanges) {
    int code = 0;
    // Made as any other file is (giflib's own open keeps it to its owner).
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd < 0) {
        error = "cannot write \"" + path + "\" (" + std::strerror(errno) + ")";
        return false;
    }
    gif_ = EGifOpenFileHandle(fd, &code);
    if (!gif_) {
        error = "cannot write \"" + path + "\" (" + GifError(code) + ")";
        return false;
    }
    path_ = path;
    width_ = width;
    height_ = height;
    onlyChanges_ = onlyChanges;
    // With nothing on show yet, the first Add writes a whole picture for the later ones to build
    // on.
    shown_.clear();
    // Asks for GIF89a, which the looping and graphics control extensions need; it has to be set
    // before the screen description writes the header.
    EGifSetGifVersion(gif_, true);
    // One palette for every frame: 6 reds, 7 greens and 6 blues, evenly spaced.
    std::vector<GifColorType> palette(256);
    // Red 2, green 3, blue 1 lands at (2 * 7 + 3) * 6 + 1 = 103 with the colour 102, 127, 51. The
    // last colour is at 251; the entries from 252 on stay black.
    for (int r = 0; r < kReds; ++r)
        for (int g = 0; g < kGreens; ++g)
            for (int b = 0; b < kBlues; ++b)
                palette[static_cast<std::size_t>((r * kGreens + g) * kBlues + b)] = {
                    static_cast<GifByteType>(r * 255 / (kReds - 1)), static_cast<GifByteType>(g * 255 / (kGreens - 1)),
                    static_cast<GifByteType>(b * 255 / (kBlues - 1))};
    // A GIF palette's size must be a power of two, hence 256 entries for 252 colours. giflib keeps
    // its own copy with the screen description, so the map is freed whether or not that worked.
    ColorMapObject* map = GifMakeMapObject(256, palette.data());
    const bool described = map && EGifPutScreenDesc(gif_, width, height, 8, 0, map) != GIF_ERROR;
    GifFreeMapObject(map);
    if (!described) {
        error = "cannot write \"" + path + "\" (" + GifError(gif_->Error) + ")";
        return false;
    }
    // The looping extension: play for ever.
    unsigned char netscape[] = "NETSCAPE2.0";
    // Sub-block 1, then the repeat count as two bytes, low one first; zero means without end.
    unsigned char loop[] = {1, 0, 0};
    if (EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
        EGifPutExtensionBlock(gif_, 11, netscape) == GIF_ERROR || EGifPutExtensionBlock(gif_, 3, loop) == GIF_ERROR ||
        EGifPutExtensionTrailer(gif_) == GIF_ERROR) {
        error = "cannot write \"" + path + "\" (" + GifError(gif_->Error) + ")";
        return false;
    }
    return true;
}

bool GifFile::Add(SDL_Surface* frame, int delay, std::string& error) {
    // RGBA32 fixes the byte order in memory as red, green, blue, alpha on any machine, which the
    // reads at 4 * x rely on. Alpha is not used.
    if (!gif_ || !frame || frame->w != width_ || frame->h != height_ || frame->format->format != SDL_PIXELFORMAT_RGBA32) {
        error = "a frame of the wrong size or form for \"" + path_ + "\"";
        return false;
    }
    // Onto the fixed palette with an ordered dither: flat art stays flat, gradients stay
    // smooth, and a pixel that does not change keeps its index from frame to frame.
    static constexpr int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    // Shifts the value by up to half a step either way, then rounds to the nearest level. With 6
    // levels a step is 51: 128 becomes level 2 for thresholds 0 to 7 and level 3 for 8 to 15,
    // averaging 127.5, while 102 is level 2 at every threshold.
    auto level = [](int value, int levels, int threshold) {
        const float step = 255.0f / static_cast<float>(levels - 1);
        const float nudged = static_cast<float>(value) + (static_cast<float>(threshold) / 16.0f - 0.5f) * step;
        return std::clamp(static_cast<int>(nudged / step + 0.5f), 0, levels - 1);
    };
    std::vector<GifByteType> indices(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_));
    for (int y = 0; y < height_; ++y) {
        // Rows are pitch bytes apart, which may be more than 4 * width.
        const auto* pixels = static_cast<const Uint8*>(frame->pixels) + y * frame->pitch;
        GifByteType* row = indices.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_);
        for (int x = 0; x < width_; ++x) {
            const int t = kBayer[y % 4][x % 4];
            const int r = level(pixels[4 * x], kReds, t), g = level(pixels[4 * x + 1], kGreens, t),
                      b = level(pixels[4 * x + 2], kBlues, t);
            row[x] = static_cast<GifByteType>((r * kGreens + g) * kBlues + b);
        }
    }
    // The whole picture, or only the rectangle that changed (at least one pixel: a GIF's
    // picture cannot be empty), with what stayed the same see-through.
    int left = 0, top = 0, right = width_ - 1, bottom = height_ - 1;
    const bool changesOnly = onlyChanges_ && !shown_.empty();
    if (changesOnly) {
        // Starts inside out, so the first changed pixel sets all four edges. Changes at (3, 5) and
        // (7, 2) give columns 3 to 7 and rows 2 to 5, a 5 by 4 picture.
        left = width_, top = height_, right = -1, bottom = -1;
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x) {
                const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x);
                if (indices[i] == shown_[i]) continue;
                left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
            }
        // right is still -1 when nothing changed; the single pixel then comes out see-through, and
        // the picture still adds its delay.
        if (right < 0) left = top = right = bottom = 0;
    }
    GraphicsControlBlock control{};
    control.DelayTime = delay;
    // A picture of changes must leave the earlier ones in place, or its see-through pixels would
    // have nothing to show.
    control.DisposalMode = changesOnly ? DISPOSE_DO_NOT : DISPOSAL_UNSPECIFIED;
    control.TransparentColor = changesOnly ? kSeeThrough : NO_TRANSPARENT_COLOR;
    GifByteType extension[4];
    const std::size_t length = EGifGCBToExtension(&control, extension);
    const int w = right - left + 1, h = bottom - top + 1;
    // The control block applies to the picture that follows it, so it goes first. The null map
    // means the shared palette is used.
    bool ok = EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension) != GIF_ERROR &&
              EGifPutImageDesc(gif_, left, top, w, h, false, nullptr) != GIF_ERROR;
    std::vector<GifByteType> line(static_cast<std::size_t>(w));
    for (int y = top; ok && y <= bottom; ++y) {
        for (int x = left; x <= right; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x);
            // changesOnly is tested first because shown_ may be empty otherwise.
            line[static_cast<std::size_t>(x - left)] = changesOnly && indices[i] == shown_[i] ? kSeeThrough : indices[i];
        }
        ok = EGifPutLine(gif_, line.data(), w) != GIF_ERROR;
    }
    if (!ok) error = "cannot write \"" + path_ + "\" (" + GifError(gif_->Error) + ")";
    // Moved only after the loops above have compared both sets of indices.
    if (onlyChanges_) shown_ = std::move(indices);
    return ok;
}

bool GifFile::Close(std::string& error) {
    if (!gif_) return true;
    int code = 0;
    const bool ok = EGifCloseFile(gif_, &code) != GIF_ERROR;
    // The handle is gone after the call even when it failed, so the reason comes from code, and a
    // second Close finds nothing to do.
    gif_ = nullptr;
    if (!ok) error = "cannot finish \"" + path_ + "\" (" + GifError(code) + ")";
    return ok;
}
