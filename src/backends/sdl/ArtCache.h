#pragma once
// Textures of the game's art, painted on first use at the pixel size they are drawn at and
// kept while they are in use. Art that has not been drawn for a few seconds is let go, so a
// pulsing button or a window being resized does not pile up textures.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <tuple>

struct SDL_Renderer;
struct SDL_Texture;

class ArtCache {
public:
    explicit ArtCache(SDL_Renderer* renderer) : renderer_(renderer) {}
    ~ArtCache();
    ArtCache(const ArtCache&) = delete;
    ArtCache& operator=(const ArtCache&) = delete;

    // The sprite's picture at this size (null only when the renderer refuses a texture);
    // captioned for an image that carries its own text label.
    SDL_Texture* Sprite(const std::string& name, int width, int height, bool captioned = false);
    SDL_Texture* Backdrop(int width, int height);
    void EndFrame();

private:
    struct Entry {
        SDL_Texture* texture = nullptr;
        std::uint64_t lastUsed = 0;
    };
    using Key = std::tuple<std::string, int, int, bool>;
    template <class Paint>
    SDL_Texture* Get(const Key& key, Paint paint);

    SDL_Renderer* renderer_;
    std::map<Key, Entry> entries_;
    std::set<std::string> reportedUnknown_;
    std::uint64_t frame_ = 0;
};
