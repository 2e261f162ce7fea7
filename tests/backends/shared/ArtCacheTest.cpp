// Which sizes of a picture get painted: every size asked for, or, for a back end on one
// thread, a picture growing frame by frame is drawn scaled from a size already painted and
// only a size that holds is painted, a bounded number of pixels a frame, and a screen's art
// can be painted ahead of it; and however many sizes are asked for, the cache keeps a
// bounded number of pictures and never lets go of one the frame being shown has drawn.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "backends/shared/ArtCache.h"
#include "backends/shared/Picture.h"

namespace {
class CountingUploader : public PictureUploader {
public:
    void* Upload(const Picture& picture, bool) override {
        painted.emplace_back(picture.Width(), picture.Height());
        return reinterpret_cast<void*>(static_cast<std::intptr_t>(painted.size()));
    }
    void Release(void*) override {}
    std::vector<std::pair<int, int>> painted;
};

// Hands out numbered pictures and knows which are still held.
class HoldingUploader : public PictureUploader {
public:
    void* Upload(const Picture&, bool) override {
        live.insert(++next);
        return reinterpret_cast<void*>(next);
    }
    void Release(void* picture) override { live.erase(reinterpret_cast<std::uintptr_t>(picture)); }
    std::set<std::uintptr_t> live;
    std::uintptr_t next = 0;
};

// A tile that grows in over some frames, then rests at its full size.
std::vector<int> GrowingIn() { return {40, 44, 48, 52, 56, 60, 60, 60}; }

TEST(ArtCacheNewSizes, ThePaintingBackEndPaintsEverySize) {
    CountingUploader uploader;
    ArtCache art(uploader);
    art.Sprite("tile_1", 60, 60);
    art.EndFrame();
    for (int size : GrowingIn()) {
        SizedPicture picture = art.SpriteToDraw("tile_1", size, size, false);
        EXPECT_EQ(picture.width, size);
        art.EndFrame();
    }
    EXPECT_EQ(uploader.painted.size(), 6u);  // 60, then 40 to 56
}

TEST(ArtCacheNewSizes, ASizeThatKeepsChangingIsDrawnScaledAndASizeThatHoldsIsPainted) {
    CountingUploader uploader;
    ArtCache art(uploader, ArtCache::NewSizes::ScaledWhileChanging);
    // Art never painted before is painted at once, whatever its size does.
    EXPECT_EQ(art.SpriteToDraw("tile_1", 60, 60, false).width, 60);
    art.EndFrame();
    ASSERT_EQ(uploader.painted.size(), 1u);
    for (int size : GrowingIn()) {
        SizedPicture picture = art.SpriteToDraw("tile_1", size, size, false);
        ASSERT_NE(picture.texture, nullptr);
        EXPECT_EQ(picture.width, 60) << "drawn scaled from the picture at 60 while growing through " << size;
        art.EndFrame();
    }
    EXPECT_EQ(uploader.painted.size(), 1u);

    // A new size that holds (the window resized) is drawn scaled for one frame, then painted.
    EXPECT_EQ(art.SpriteToDraw("tile_1", 72, 72, false).width, 60);
    art.EndFrame();
    EXPECT_EQ(art.SpriteToDraw("tile_1", 72, 72, false).width, 72);
    EXPECT_EQ(uploader.painted, (std::vector<std::pair<int, int>>{{60, 60}, {72, 72}}));
    // Other art, and the same art with its caption, are pictures of their own.
    EXPECT_EQ(art.SpriteToDraw("tile_2", 50, 50, false).width, 50);
    EXPECT_EQ(art.SpriteToDraw("tile_1", 30, 30, true).width, 30);
}

TEST(ArtCacheNewSizes, AScreenOfNewPicturesIsSpreadOverFramesOfBoundedPainting) {
    const std::vector<std::string> names{"button_play", "button_daily", "logo_r", "heart", "board_panel", "timer_marker"};
    auto askAll = [&names](ArtCache& art, int side) {
        int drawn = 0;
        for (const std::string& name : names) drawn += art.SpriteToDraw(name, side, side, false).texture != nullptr;
        return drawn;
    };
    CountingUploader uploader;
    ArtCache art(uploader, ArtCache::NewSizes::ScaledWhileChanging);
    // The first frame shows all it asks for, whatever it costs.
    EXPECT_EQ(askAll(art, 100), 6);
    art.EndFrame();
    ASSERT_EQ(uploader.painted.size(), 6u);

    // A new screen at another size: each picture drawn scaled from its first size until its
    // own is painted, within the frame's pixels (at least one picture a frame).
    const int side = 120;
    ASSERT_GT(2u * side * side, ArtCache::PixelsAFrame());
    std::size_t frames = 0;
    while (uploader.painted.size() < 12 && frames < 20) {
        const std::size_t before = uploader.painted.size();
        EXPECT_EQ(askAll(art, side), 6) << "every picture is drawn, scaled meanwhile";
        EXPECT_LE(uploader.painted.size() - before, 1u) << "frame " << frames;
        art.EndFrame();
        ++frames;
    }
    EXPECT_EQ(uploader.painted.size(), 12u);
    EXPECT_EQ(frames, 7u) << "drawn scaled for a frame, then one painted a frame";

    // Art never painted at any size waits, not drawn, while the frame's pixels are spent.
    CountingUploader fresh;
    ArtCache other(fresh, ArtCache::NewSizes::ScaledWhileChanging);
    other.SpriteToDraw("effect", 10, 10, false);
    other.EndFrame();
    EXPECT_EQ(askAll(other, side), 1);
    other.EndFrame();
    EXPECT_EQ(askAll(other, side), 2);
    EXPECT_EQ(fresh.painted.size(), 3u);
}

TEST(ArtCachePaintAhead, AScreensArtIsPaintedAheadAPictureAFrameAndItsChangePaintsNone) {
    CountingUploader uploader;
    ArtCache art(uploader, ArtCache::NewSizes::ScaledWhileChanging);
    auto menuFrame = [&] {
        art.SpriteToDraw("button_play", 200, 80, false);
        art.EndFrame();
    };
    auto gameFrame = [&] {
        for (int k = 0; k < 4; ++k) art.SpriteToDraw("tile_" + std::to_string(k), 80, 80, false);
        art.SpriteToDraw("timer_bar", 500, 20, false);
        art.EndFrame();
    };
    art.Showing("Menu");
    menuFrame();
    art.Showing("Game");
    for (int frame = 0; frame < 90; ++frame) gameFrame();
    const std::size_t gameArt = uploader.painted.size() - 1;
    ASSERT_EQ(gameArt, 5u);

    // Long in the Menu, the game's art is let go; nothing is painted ahead unless asked.
    art.Showing("Menu");
    for (int frame = 0; frame < 400; ++frame) menuFrame();
    EXPECT_EQ(art.Count(), 1u);
    EXPECT_FALSE(art.PaintAhead("Daily")) << "a screen never shown has nothing learned";

    // Painted ahead in idle frames, one picture each, and kept while the Menu idles.
    int frames = 0;
    for (bool left = true; left && frames < 20; ++frames) {
        const std::size_t before = uploader.painted.size();
        left = art.PaintAhead("Game");
        EXPECT_EQ(uploader.painted.size() - before, 1u);
        menuFrame();
    }
    EXPECT_EQ(frames, 5);
    for (int frame = 0; frame < 400; ++frame) {
        EXPECT_FALSE(art.PaintAhead("Game"));
        menuFrame();
    }
    const std::size_t painted = uploader.painted.size();
    art.Showing("Game");
    gameFrame();
    EXPECT_EQ(uploader.painted.size(), painted) << "the change to the game paints none of its art";

    // Learned for one output's size: a new size forgets it.
    art.ForgetScreens();
    art.Showing("Menu");
    EXPECT_FALSE(art.PaintAhead("Game"));
    EXPECT_EQ(uploader.painted.size(), painted);
}

TEST(ArtCache, ASizeForEveryFrameKeepsNoMoreThanTheBound) {
    HoldingUploader uploader;
    {
        ArtCache art(uploader);
        // A button swelling through a new size every frame, for far longer than the bound.
        const int frames = static_cast<int>(ArtCache::MaxPictures()) * 3;
        for (int frame = 0; frame < frames; ++frame) {
            art.Sprite("play", 20 + frame, 8);
            art.EndFrame();
            ASSERT_LE(art.Count(), ArtCache::MaxPictures()) << "after frame " << frame;
            ASSERT_EQ(uploader.live.size(), art.Count()) << "a picture let go was not released";
        }
    }
    EXPECT_TRUE(uploader.live.empty());
}

TEST(ArtCache, AFrameOfMoreSizesThanTheBoundKeepsThemAllUntilItEnds) {
    HoldingUploader uploader;
    ArtCache art(uploader);
    for (int frame = 0; frame < 3; ++frame) {
        art.Sprite("close", 40, 40);  // drawn every frame: never let go
        art.EndFrame();
    }
    const std::size_t many = ArtCache::MaxPictures() + 40;
    std::vector<void*> drawn;
    for (std::size_t i = 0; i < many; ++i) drawn.push_back(art.Sprite("play", 10 + static_cast<int>(i), 10));
    void* close = art.Sprite("close", 40, 40);
    art.EndFrame();
    // The frame just shown names every one of them: all are still held.
    EXPECT_EQ(art.Count(), many + 1);
    for (void* picture : drawn) EXPECT_EQ(uploader.live.count(reinterpret_cast<std::uintptr_t>(picture)), 1u);
    // The next frame draws only the close control: the bound holds again, and it stays.
    EXPECT_EQ(art.Sprite("close", 40, 40), close);
    art.EndFrame();
    EXPECT_LE(art.Count(), ArtCache::MaxPictures());
    EXPECT_EQ(art.Sprite("close", 40, 40), close);
}
}  // namespace
