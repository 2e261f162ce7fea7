#pragma once
// The desktop's pictures of the game's art: SDL textures on the window's renderer.
#include <cstdint>

#include "backends/shared/ArtCache.h"

struct SDL_Renderer;

class SdlTextures : public PictureUploader {
public:
    // The backdrop, which is opaque, is kept in the output's own pixel format; with
    // blockyBackdrop its quarter-size pixels are shown as blocks (nearest), else smoothed.
    SdlTextures(SDL_Renderer* renderer, std::uint32_t outputFormat, bool blockyBackdrop)
        : renderer_(renderer), outputFormat_(outputFormat), blockyBackdrop_(blockyBackdrop) {}
    void* Upload(const Picture& picture, bool opaque) override;
    void Release(void* picture) override;

private:
    SDL_Renderer* renderer_;
    std::uint32_t outputFormat_;
    bool blockyBackdrop_;
};
