#pragma once
// Textures of the game's art, painted on first use at the pixel size they are drawn at and
// kept while they are in use. Art that has not been drawn for a few seconds is let go, so a
// pulsing button or a window being resized does not pile up textures.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <tuple>

#include "backends/shared/DrawSources.h"

struct SDL_Renderer;
struct SDL_Texture;

class ArtCache : public PictureSource {
public:
    // The backdrop, which is opaque, is kept in the output's own pixel format; with
    // blockyBackdrop its quarter-size pixels are shown as blocks (nearest), so that a part
    // of it painted again matches the whole exactly, else they are smoothed.
    ArtCache(SDL_Renderer* renderer, std::uint32_t outputFormat, bool blockyBackdrop)
        : renderer_(renderer), outputFormat_(outputFormat), blockyBackdrop_(blockyBackdrop) {}
    // The backdrop's pixels are this many output pixels wide and high.
    static int BackdropBlock();
    ~ArtCache() override;
    ArtCache(const ArtCache&) = delete;
    ArtCache& operator=(const ArtCache&) = delete;

    // The sprite's picture at this size (null only when the renderer refuses a texture);
    // captioned for an image that carries its own text label.
    void* Sprite(const std::string& name, int width, int height, bool captioned = false) override;
    BackdropPicture Backdrop(int width, int height) override;
    void EndFrame();
    // How many pictures are kept now, and their pixels' bytes.
    std::size_t Count() const { return entries_.size(); }
    std::size_t Bytes() const;

private:
    struct Entry {
        SDL_Texture* texture = nullptr;
        std::uint64_t lastUsed = 0;
    };
    using Key = std::tuple<std::string, int, int, bool>;
    using KeyView = std::tuple<std::string_view, int, int, bool>;
    template <class Paint>
    SDL_Texture* Get(const KeyView& key, Paint paint, bool opaque = false);

    // The last pictures asked for, each checked against its own key: a frame asks for the
    // same few dozen again, and one comparison spares the map's many. Emptied whenever a
    // picture is let go.
    struct Recent {
        const Key* key = nullptr;
        Entry* entry = nullptr;
    };
    Recent recent_[64];
    SDL_Texture* FromRecent(const std::string& name, int width, int height, bool captioned);
    void Remember(const std::string& name, int width, int height, bool captioned);

    SDL_Renderer* renderer_;
    std::uint32_t outputFormat_;
    bool blockyBackdrop_;
    std::map<Key, Entry, std::less<>> entries_;
    std::set<std::string> reportedUnknown_;
    std::uint64_t frame_ = 0;
};
