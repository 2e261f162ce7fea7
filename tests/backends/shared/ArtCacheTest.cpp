// The art cache keeps a bounded number of pictures however many sizes are asked for, and
// never lets go of one the frame being shown has drawn.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

#include "backends/shared/ArtCache.h"
#include "backends/shared/Picture.h"

namespace {
// Hands out numbered pictures and knows which are still held.
class CountingUploader : public PictureUploader {
public:
    void* Upload(const Picture&, bool) override {
        live.insert(++next);
        return reinterpret_cast<void*>(next);
    }
    void Release(void* picture) override { live.erase(reinterpret_cast<std::uintptr_t>(picture)); }
    std::set<std::uintptr_t> live;
    std::uintptr_t next = 0;
};
}  // namespace

TEST(ArtCache, ASizeForEveryFrameKeepsNoMoreThanTheBound) {
    CountingUploader uploader;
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
    CountingUploader uploader;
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
