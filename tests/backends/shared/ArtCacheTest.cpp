// Which sizes of a picture get painted: every size asked for, or, for a back end on one
// thread, a picture growing frame by frame is drawn scaled from a size already painted and
// only a size that holds is painted.
#include <gtest/gtest.h>

#include <cstdint>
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
}  // namespace
