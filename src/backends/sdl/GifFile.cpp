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

std::string GifError(int code) {
    const char* text = GifErrorString(code);
    return text ? text : "unknown GIF error";
}
}  // namespace

GifFile::~GifFile() {
    std::string ignored;
    Close(ignored);
}

bool GifFile::Open(const std::string& path, int width, int height, std::string& error) {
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
    EGifSetGifVersion(gif_, true);
    // One palette for every frame: 6 reds, 7 greens and 6 blues, evenly spaced.
    std::vector<GifColorType> palette(256);
    for (int r = 0; r < kReds; ++r)
        for (int g = 0; g < kGreens; ++g)
            for (int b = 0; b < kBlues; ++b)
                palette[static_cast<std::size_t>((r * kGreens + g) * kBlues + b)] = {
                    static_cast<GifByteType>(r * 255 / (kReds - 1)), static_cast<GifByteType>(g * 255 / (kGreens - 1)),
                    static_cast<GifByteType>(b * 255 / (kBlues - 1))};
    ColorMapObject* map = GifMakeMapObject(256, palette.data());
    const bool described = map && EGifPutScreenDesc(gif_, width, height, 8, 0, map) != GIF_ERROR;
    GifFreeMapObject(map);
    if (!described) {
        error = "cannot write \"" + path + "\" (" + GifError(gif_->Error) + ")";
        return false;
    }
    // The looping extension: play for ever.
    unsigned char netscape[] = "NETSCAPE2.0";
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
    if (!gif_ || !frame || frame->w != width_ || frame->h != height_ || frame->format->format != SDL_PIXELFORMAT_RGBA32) {
        error = "a frame of the wrong size or form for \"" + path_ + "\"";
        return false;
    }
    // Onto the fixed palette with an ordered dither: flat art stays flat, gradients stay
    // smooth, and a pixel that does not change keeps its index from frame to frame.
    static constexpr int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    auto level = [](int value, int levels, int threshold) {
        const float step = 255.0f / static_cast<float>(levels - 1);
        const float nudged = static_cast<float>(value) + (static_cast<float>(threshold) / 16.0f - 0.5f) * step;
        return std::clamp(static_cast<int>(nudged / step + 0.5f), 0, levels - 1);
    };
    std::vector<GifByteType> row(static_cast<std::size_t>(width_));
    GraphicsControlBlock control{};
    control.DelayTime = delay;
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType extension[4];
    const std::size_t length = EGifGCBToExtension(&control, extension);
    bool ok = EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension) != GIF_ERROR &&
              EGifPutImageDesc(gif_, 0, 0, width_, height_, false, nullptr) != GIF_ERROR;
    for (int y = 0; ok && y < height_; ++y) {
        const auto* pixels = static_cast<const Uint8*>(frame->pixels) + y * frame->pitch;
        for (int x = 0; x < width_; ++x) {
            const int t = kBayer[y % 4][x % 4];
            const int r = level(pixels[4 * x], kReds, t), g = level(pixels[4 * x + 1], kGreens, t),
                      b = level(pixels[4 * x + 2], kBlues, t);
            row[static_cast<std::size_t>(x)] = static_cast<GifByteType>((r * kGreens + g) * kBlues + b);
        }
        ok = EGifPutLine(gif_, row.data(), width_) != GIF_ERROR;
    }
    if (!ok) error = "cannot write \"" + path_ + "\" (" + GifError(gif_->Error) + ")";
    return ok;
}

bool GifFile::Close(std::string& error) {
    if (!gif_) return true;
    int code = 0;
    const bool ok = EGifCloseFile(gif_, &code) != GIF_ERROR;
    gif_ = nullptr;
    if (!ok) error = "cannot finish \"" + path_ + "\" (" + GifError(code) + ")";
    return ok;
}
