// The browser's text: glyphs kept by the back ends' frame-keeping rule, like the desktop's
// text lines and art.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "backends/web/WebText.h"

namespace {
constexpr const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// Counts the glyph pictures the page would hold.
class CountedPictures : public GlyphPictures {
public:
    void* UploadBytes(const std::uint8_t*, int, int, bool) override {
        void* picture = reinterpret_cast<void*>(static_cast<std::intptr_t>(next_++));
        live_.insert(picture);
        return picture;
    }
    void Release(void* picture) override {
        if (picture) EXPECT_EQ(live_.erase(picture), 1u) << "a glyph let go twice, or one never made";
    }
    std::size_t Live() const { return live_.size(); }

private:
    int next_ = 1;
    std::set<void*> live_;
};

void DrawLine(WebText& text, const std::string& line, float pixels) {
    std::vector<DrawOp> out;
    text.Draw(line, pixels, Colors::White, TextPlacement{}, out);
}
}  // namespace

TEST(WebText, KeepsNoMoreThanItsMostGlyphsOnceAFrameHasDrawnMore) {
    CountedPictures pictures;
    WebText text(pictures, kFont);
    // A swelling number through many sizes in one frame: more glyphs than the bound, and
    // all of them stay for the frame that drew them.
    for (int size = 10; size < 200; ++size) DrawLine(text, "0123456789", static_cast<float>(size));
    std::size_t drawn = text.Count();
    ASSERT_GT(drawn, WebText::MaxGlyphs());
    text.EndFrame();
    EXPECT_EQ(text.Count(), drawn) << "what the frame just shown drew stays";

    DrawLine(text, "Score", 40);
    text.EndFrame();
    EXPECT_LE(text.Count(), WebText::MaxGlyphs());
    EXPECT_EQ(pictures.Live(), text.Count()) << "every glyph let go is released on the page";

    // The line drawn last is among those kept: drawing it again makes nothing new.
    std::size_t kept = text.Count();
    DrawLine(text, "Score", 40);
    EXPECT_EQ(text.Count(), kept);
}

TEST(WebText, LetsGoOfGlyphsUnusedForSomeSecondsAndReleasesAllAtTheEnd) {
    CountedPictures pictures;
    {
        WebText text(pictures, kFont);
        DrawLine(text, "Game Over", 96);
        text.EndFrame();
        ASSERT_GT(pictures.Live(), 0u);
        for (int frame = 0; frame < 400; ++frame) {
            DrawLine(text, "00", 72);
            text.EndFrame();
        }
        EXPECT_LE(text.Count(), 2u) << "only the digits drawn every frame are left";
    }
    EXPECT_EQ(pictures.Live(), 0u);
}
