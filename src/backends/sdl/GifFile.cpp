#include "backends/sdl/GifFile.h"

#include <SDL.h>
#include <gif_lib.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include <fcntl.h>

namespace {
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
    if (EGifPutScreenDesc(gif_, width, height, 8, 0, nullptr) == GIF_ERROR) {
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
    const auto pixels = static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_);
    std::vector<GifByteType> red(pixels), green(pixels), blue(pixels), indices(pixels);
    for (int y = 0; y < height_; ++y) {
        const auto* row = static_cast<const Uint8*>(frame->pixels) + y * frame->pitch;
        for (int x = 0; x < width_; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x);
            red[i] = row[4 * x];
            green[i] = row[4 * x + 1];
            blue[i] = row[4 * x + 2];
        }
    }
    int colours = 256;
    std::vector<GifColorType> palette(256);
    if (GifQuantizeBuffer(static_cast<unsigned>(width_), static_cast<unsigned>(height_), &colours, red.data(), green.data(),
                          blue.data(), indices.data(), palette.data()) == GIF_ERROR) {
        error = "cannot reduce a frame to 256 colours";
        return false;
    }
    ColorMapObject* map = GifMakeMapObject(256, palette.data());
    GraphicsControlBlock control{};
    control.DelayTime = delay;
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType extension[4];
    const std::size_t length = EGifGCBToExtension(&control, extension);
    bool ok = map && EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension) != GIF_ERROR &&
              EGifPutImageDesc(gif_, 0, 0, width_, height_, false, map) != GIF_ERROR;
    for (int y = 0; ok && y < height_; ++y)
        ok = EGifPutLine(gif_, indices.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_), width_) != GIF_ERROR;
    GifFreeMapObject(map);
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
