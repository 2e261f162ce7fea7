#include "backends/sdl/SdlTextures.h"

#include <SDL.h>

#include <cstdint>
#include <vector>

#include "backends/shared/Picture.h"

namespace {
// Art with alpha is kept as ARGB8888, the layout the window's own 32-bit formats share, so
// that blending it onto the screen takes SDL's fast path rather than its pixel-by-pixel
// conversion (which made a pulsing button cost several times as much to repaint).
SDL_Texture* Upload(SDL_Renderer* renderer, const Picture& picture) {
    auto bytes = picture.Bytes();
    std::vector<std::uint8_t> converted(bytes.size());
    std::uint32_t format = SDL_PIXELFORMAT_ARGB8888;
    if (SDL_ConvertPixels(picture.Width(), picture.Height(), SDL_PIXELFORMAT_RGBA32, bytes.data(), picture.Width() * 4, format,
                          converted.data(), picture.Width() * 4) != 0) {
        format = SDL_PIXELFORMAT_RGBA32;
        converted = std::move(bytes);
    }
    SDL_Texture* texture = SDL_CreateTexture(renderer, format, SDL_TEXTUREACCESS_STATIC, picture.Width(), picture.Height());
    if (!texture) return nullptr;
    SDL_UpdateTexture(texture, nullptr, converted.data(), picture.Width() * 4);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    return texture;
}

// An opaque picture in the output's format copies without blending or conversion.
SDL_Texture* UploadOpaque(SDL_Renderer* renderer, const Picture& picture, std::uint32_t format) {
    if (format == SDL_PIXELFORMAT_UNKNOWN || SDL_ISPIXELFORMAT_INDEXED(format) || SDL_BYTESPERPIXEL(format) != 4)
        return Upload(renderer, picture);
    SDL_Texture* texture = SDL_CreateTexture(renderer, format, SDL_TEXTUREACCESS_STATIC, picture.Width(), picture.Height());
    if (!texture) return Upload(renderer, picture);
    auto bytes = picture.Bytes();
    std::vector<std::uint8_t> converted(bytes.size());
    if (SDL_ConvertPixels(picture.Width(), picture.Height(), SDL_PIXELFORMAT_RGBA32, bytes.data(), picture.Width() * 4, format,
                          converted.data(), picture.Width() * 4) != 0) {
        SDL_DestroyTexture(texture);
        return Upload(renderer, picture);
    }
    SDL_UpdateTexture(texture, nullptr, converted.data(), picture.Width() * 4);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
    return texture;
}
}  // namespace

void* SdlTextures::Upload(const Picture& picture, bool opaque) {
    if (!opaque) return ::Upload(renderer_, picture);
    SDL_Texture* texture = UploadOpaque(renderer_, picture, outputFormat_);
    if (texture) SDL_SetTextureScaleMode(texture, blockyBackdrop_ ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
    return texture;
}

void SdlTextures::Release(void* picture) { SDL_DestroyTexture(static_cast<SDL_Texture*>(picture)); }
