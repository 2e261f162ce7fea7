#include "backends/sdl/ArtCache.h"

#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "backends/shared/Art.h"
#include "engine/Log.h"

namespace {
// About five seconds at 60 frames a second.
constexpr std::uint64_t kKeepFrames = 300;
constexpr int kMaxSide = 4096;
// The backdrop is soft, so a quarter of the pixels do, scaled up.
constexpr int kBackdropDivisor = 4;

// Where a picture's name lies picks its place among the recent ones (the key decides).
std::size_t RecentSlot(const std::string& name, int width, int height, std::size_t slots) {
    auto at = reinterpret_cast<std::uintptr_t>(name.data());
    return static_cast<std::size_t>((at >> 3) ^ static_cast<std::uintptr_t>(width * 31 + height)) % slots;
}

// Letting go of this many bytes of pictures at once hands the heap's free pages back.
constexpr std::size_t kTrimAfter = 512 * 1024;
// Every 64 frames is often enough to look for art gone out of use.
constexpr std::uint64_t kSweepEvery = 64;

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

int ArtCache::BackdropBlock() { return kBackdropDivisor; }

ArtCache::~ArtCache() {
    for (auto& [key, entry] : entries_) SDL_DestroyTexture(entry.texture);
}

template <class Paint>
SDL_Texture* ArtCache::Get(const KeyView& key, Paint paint, bool opaque) {
    auto it = entries_.find(key);
    if (it == entries_.end()) {
        Picture picture(std::get<1>(key), std::get<2>(key));
        paint(picture);
        SDL_Texture* texture = opaque ? UploadOpaque(renderer_, picture, outputFormat_) : Upload(renderer_, picture);
        Key owned{std::string(std::get<0>(key)), std::get<1>(key), std::get<2>(key), std::get<3>(key)};
        it = entries_.emplace(std::move(owned), Entry{texture, 0}).first;
    }
    it->second.lastUsed = frame_;
    return it->second.texture;
}

SDL_Texture* ArtCache::FromRecent(const std::string& name, int width, int height, bool captioned) {
    Recent& r = recent_[RecentSlot(name, width, height, std::size(recent_))];
    if (!r.key || *r.key != KeyView{name, width, height, captioned}) return nullptr;
    r.entry->lastUsed = frame_;
    return r.entry->texture;
}

void ArtCache::Remember(const std::string& name, int width, int height, bool captioned) {
    auto it = entries_.find(KeyView{name, width, height, captioned});
    if (it != entries_.end()) recent_[RecentSlot(name, width, height, std::size(recent_))] = {&it->first, &it->second};
}

void* ArtCache::Sprite(const std::string& name, int width, int height, bool captioned) {
    width = std::clamp(width, 1, kMaxSide);
    height = std::clamp(height, 1, kMaxSide);
    if (SDL_Texture* texture = FromRecent(name, width, height, captioned)) return texture;
    SDL_Texture* texture = Get({name, width, height, captioned}, [&](Picture& picture) {
        ArtEntry art = ArtFor(name, captioned);
        if (!art.known && reportedUnknown_.insert(name).second)
            Log::Info("Art: no picture for the sprite \"" + name + "\"; it is drawn as a plain panel");
        art.paint(picture);
    });
    Remember(name, width, height, captioned);
    return texture;
}

BackdropPicture ArtCache::Backdrop(int width, int height) {
    int w = std::clamp(width / kBackdropDivisor, 1, kMaxSide), h = std::clamp(height / kBackdropDivisor, 1, kMaxSide);
    SDL_Texture* texture = Get({"\x01" "backdrop", w, h, false}, PaintBackdrop, true);
    if (texture) SDL_SetTextureScaleMode(texture, blockyBackdrop_ ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
    return {texture, w, h};
}

std::size_t ArtCache::Bytes() const {
    std::size_t bytes = 0;
    for (const auto& [key, entry] : entries_) bytes += static_cast<std::size_t>(std::get<1>(key)) * static_cast<std::size_t>(std::get<2>(key)) * 4;
    return bytes;
}

void ArtCache::EndFrame() {
    ++frame_;
    if (frame_ % kSweepEvery != 0) return;
    std::size_t freed = 0;
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (frame_ - it->second.lastUsed > kKeepFrames) {
            for (Recent& r : recent_) r = {};
            freed += static_cast<std::size_t>(std::get<1>(it->first)) * static_cast<std::size_t>(std::get<2>(it->first)) * 4;
            SDL_DestroyTexture(it->second.texture);
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
#if defined(__GLIBC__)
    // Pictures of a screen that has gone (a game-over panel, an ad's page) free megabytes
    // among what stays; without this the heap keeps their pages and RSS steps up with each.
    if (freed >= kTrimAfter) malloc_trim(0);
#endif
}
