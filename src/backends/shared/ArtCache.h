#pragma once
// Pictures of the game's art, painted on first use at the pixel size they are drawn at and
// kept while they are in use (as the back end's own pictures, through its PictureUploader).
// Art that has not been drawn for a few seconds is let go, and beyond MaxPictures() the art
// drawn longest ago, so a pulsing button or a window being resized does not pile up textures.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <tuple>

#include "backends/shared/DrawSources.h"

class Picture;

// How a back end keeps a painted picture: null when it cannot. The backdrop is opaque and
// painted at a quarter of the output's size; a back end that paints parts of the screen
// again shows its pixels as blocks, so that a part painted again matches the whole.
class PictureUploader {
public:
    virtual ~PictureUploader() = default;
    virtual void* Upload(const Picture& picture, bool opaque) = 0;
    virtual void Release(void* picture) = 0;
};

class ArtCache : public PictureSource {
public:
    // What a picture asked for at a size not painted yet gets. Painted: always its own
    // painting. ScaledWhileChanging, for a back end that paints on its only thread: a picture
    // of it at another size, drawn scaled while the size keeps changing (a tile growing in, a
    // bar's glow shrinking), and its own painting once the size has held for a frame. Such a
    // back end also paints a bounded number of pixels a frame after its first (a screen that
    // comes in with a dozen new pictures spreads them over its first frames, each drawn
    // scaled, or not at all while under its fade, until painted), and can paint a screen's
    // art ahead (PaintAhead).
    enum class NewSizes { Painted, ScaledWhileChanging };
    explicit ArtCache(PictureUploader& uploader, NewSizes newSizes = NewSizes::Painted)
        : uploader_(uploader), newSizes_(newSizes) {}
    // The backdrop's pixels are this many output pixels wide and high.
    static int BackdropBlock();
    static std::size_t MaxPictures();
    ~ArtCache() override;
    ArtCache(const ArtCache&) = delete;
    ArtCache& operator=(const ArtCache&) = delete;

    // The sprite's picture at this size (null only when the renderer refuses a texture);
    // captioned for an image that carries its own text label.
    void* Sprite(const std::string& name, int width, int height, bool captioned = false) override;
    SizedPicture SpriteToDraw(const std::string& name, int width, int height, bool captioned) override;
    BackdropPicture Backdrop(int width, int height) override;
    void EndFrame();

    // The screen (a scene) now shown: the art it draws in its first second is what
    // PaintAhead paints for it before it is shown again.
    void Showing(const std::string& screen);
    // Paints one picture of the art the screen drew as it began the last time it showed, and
    // keeps those already painted; false when nothing is left to paint. For a frame with
    // time to spare.
    bool PaintAhead(const std::string& screen);
    // What was learned is for the output's size it was learned at.
    void ForgetScreens();
    // Pixels of new pictures painted this frame; pictures painted in all.
    std::size_t PaintedThisFrame() const { return paintedPixels_; }
    std::uint64_t PicturesPainted() const { return picturesPainted_; }
    static std::size_t PixelsAFrame();
    // How many pictures are kept now, and their pixels' bytes.
    std::size_t Count() const { return entries_.size(); }
    std::size_t Bytes() const;

private:
    struct Entry {
        void* texture = nullptr;
        std::uint64_t lastUsed = 0;
    };
    using Key = std::tuple<std::string, int, int, bool>;
    using KeyView = std::tuple<std::string_view, int, int, bool>;
    // Orders keys and their views alike, so a view finds its key without a string being made
    // (every compiler compares two tuples of one type; not all compare a string with a view
    // inside them).
    struct KeyLess {
        using is_transparent = void;
        static KeyView View(const Key& key) { return {std::get<0>(key), std::get<1>(key), std::get<2>(key), std::get<3>(key)}; }
        static const KeyView& View(const KeyView& key) { return key; }
        template <class A, class B>
        bool operator()(const A& a, const B& b) const {
            return View(a) < View(b);
        }
    };
    template <class Paint>
    void* Get(const KeyView& key, Paint paint, bool opaque = false);
    void* PaintSprite(const KeyView& key);
    // Whether a new picture of this many pixels fits this frame's painting.
    bool Affordable(std::size_t pixels) const;
    void Learn(const KeyView& key);

    // The last pictures asked for, each checked against its own key: a frame asks for the
    // same few dozen again, and one comparison spares the map's many. Emptied whenever a
    // picture is let go.
    struct Recent {
        const Key* key = nullptr;
        Entry* entry = nullptr;
    };
    Recent recent_[64];
    void* FromRecent(const std::string& name, int width, int height, bool captioned);
    void Remember(const std::string& name, int width, int height, bool captioned);

    PictureUploader& uploader_;
    NewSizes newSizes_;
    // Sizes asked for and drawn scaled, this frame and the one before.
    std::set<Key, KeyLess> waiting_, waitedBefore_;
    std::map<Key, Entry, KeyLess> entries_;
    std::set<std::string> reportedUnknown_;
    std::uint64_t frame_ = 0;
    std::size_t paintedPixels_ = 0;
    std::uint64_t picturesPainted_ = 0;
    // By screen, the art drawn in its first frames; and the one showing now, learning its own.
    std::map<std::string, std::set<Key, KeyLess>, std::less<>> screens_;
    std::string showing_;
    std::uint64_t showingSince_ = 0;
    std::set<Key, KeyLess> learning_;
};
