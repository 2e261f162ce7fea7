#include "backends/sdl/ArtCache.h"

#include <SDL.h>

#include <algorithm>

#include "backends/sdl/Art.h"
#include "engine/Log.h"

namespace {
// About five seconds at 60 frames a second.
constexpr std::uint64_t kKeepFrames = 300;
constexpr int kMaxSide = 4096;
// The backdrop is soft, so a quarter of the pixels do, scaled up smoothly.
constexpr int kBackdropDivisor = 4;

SDL_Texture* Upload(SDL_Renderer* renderer, const Picture& picture) {
    SDL_Texture* texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, picture.Width(),
                                             picture.Height());
    if (!texture) return nullptr;
    auto bytes = picture.Bytes();
    SDL_UpdateTexture(texture, nullptr, bytes.data(), picture.Width() * 4);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    return texture;
}
}  // namespace

ArtCache::~ArtCache() {
    for (auto& [key, entry] : entries_) SDL_DestroyTexture(entry.texture);
}

template <class Paint>
SDL_Texture* ArtCache::Get(const Key& key, Paint paint) {
    auto it = entries_.find(key);
    if (it == entries_.end()) {
        Picture picture(std::get<1>(key), std::get<2>(key));
        paint(picture);
        it = entries_.emplace(key, Entry{Upload(renderer_, picture), 0}).first;
    }
    it->second.lastUsed = frame_;
    return it->second.texture;
}

SDL_Texture* ArtCache::Sprite(const std::string& name, int width, int height, bool captioned) {
    width = std::clamp(width, 1, kMaxSide);
    height = std::clamp(height, 1, kMaxSide);
    return Get({name, width, height, captioned}, [&](Picture& picture) {
        ArtEntry art = ArtFor(name, captioned);
        if (!art.known && reportedUnknown_.insert(name).second)
            Log::Info("Art: no picture for the sprite \"" + name + "\"; it is drawn as a plain panel");
        art.paint(picture);
    });
}

SDL_Texture* ArtCache::Backdrop(int width, int height) {
    int w = std::clamp(width / kBackdropDivisor, 1, kMaxSide), h = std::clamp(height / kBackdropDivisor, 1, kMaxSide);
    SDL_Texture* texture = Get({"\x01" "backdrop", w, h, false}, PaintBackdrop);
    if (texture) SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
    return texture;
}

void ArtCache::EndFrame() {
    ++frame_;
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (frame_ - it->second.lastUsed > kKeepFrames) {
            SDL_DestroyTexture(it->second.texture);
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
}
