// The browser's text: glyphs kept by the back ends' frame-keeping rule, like the desktop's
// text lines and art, and a line that holds drawn whole from a picture of its glyphs.
#include <gtest/gtest.h>

#include <algorithm>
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
    void* Compose(const std::vector<TextPiece>& pieces, int, int) override {
        composed.push_back(pieces);
        return UploadBytes(nullptr, 0, 0, true);
    }
    void Release(void* picture) override {
        if (picture) EXPECT_EQ(live_.erase(picture), 1u) << "a glyph let go twice, or one never made";
    }
    std::size_t Live() const { return live_.size(); }
    std::vector<std::vector<TextPiece>> composed;

private:
    int next_ = 1;
    std::set<void*> live_;
};

std::vector<DrawOp> DrawLine(WebText& text, const std::string& line, float pixels, float maxWidth = 0) {
    std::vector<DrawOp> out;
    text.Draw(line, pixels, Colors::White, TextPlacement{{200, 100}, TextLabel::Align::Center, maxWidth}, out);
    return out;
}

// The rectangle that a line's drawing covers (its shadow's and its own).
PixelRectF Covered(const std::vector<DrawOp>& ops) {
    float left = 1e9f, top = 1e9f, right = -1e9f, bottom = -1e9f;
    for (const DrawOp& op : ops) {
        left = std::min(left, op.target.x);
        top = std::min(top, op.target.y);
        right = std::max(right, op.target.x + op.target.w);
        bottom = std::max(bottom, op.target.y + op.target.h);
    }
    return {left, top, right - left, bottom - top};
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

TEST(WebText, ALineThatHoldsIsDrawnWholeWhereItsGlyphsWere) {
    // Unshrunk, and shrunk to fit a narrow box.
    for (float maxWidth : {0.0f, 90.0f}) {
        CountedPictures pictures;
        WebText text(pictures, kFont);
        std::vector<DrawOp> first = DrawLine(text, "Best: 1200", 40, maxWidth);
        text.EndFrame();
        const TextFrameCounts seen = text.LastFrame();
        EXPECT_EQ(seen.byGlyph, 1) << "a line seen for the first time is drawn from its glyphs";
        EXPECT_EQ(seen.glyphs, 9) << "the space has no picture";
        EXPECT_EQ(first.size(), 2u * 9) << "each glyph and its shadow";
        ASSERT_TRUE(pictures.composed.empty());

        std::vector<DrawOp> whole = DrawLine(text, "Best: 1200", 40, maxWidth);
        text.EndFrame();
        ASSERT_EQ(pictures.composed.size(), 1u);
        EXPECT_EQ(pictures.composed[0].size(), 9u) << "the picture is put together from the glyphs";
        ASSERT_EQ(whole.size(), 2u) << "the shadow, then the line";
        EXPECT_EQ(text.LastFrame().ops, 2);
        EXPECT_EQ(whole[0].texture, whole[1].texture);
        // Drawn where its glyphs were: the line's box holds every glyph's drawing.
        PixelRectF glyphs = Covered(first), line = Covered(whole);
        EXPECT_LE(line.x, glyphs.x);
        EXPECT_LE(line.y, glyphs.y);
        EXPECT_GE(line.x + line.w, glyphs.x + glyphs.w);
        EXPECT_GE(line.y + line.h, glyphs.y + glyphs.h);
        if (maxWidth > 0) EXPECT_LE(whole[1].target.w, maxWidth);

        DrawLine(text, "Best: 1200", 40, maxWidth);
        EXPECT_EQ(pictures.composed.size(), 1u) << "kept, not put together again";
    }
}

TEST(WebText, AScoreThatChangesEveryFrameMakesNoPictureAndLinesStayBounded) {
    CountedPictures pictures;
    {
        WebText text(pictures, kFont);
        for (int frame = 0; frame < 600; ++frame) {
            DrawLine(text, std::to_string(1000 + frame * 7), 60);
            DrawLine(text, "Score", 40);
            text.EndFrame();
            EXPECT_EQ(text.LastFrame().byGlyph, frame == 0 ? 2 : 1);
        }
        EXPECT_EQ(pictures.composed.size(), 1u) << "only the caption that holds";
        // Every line held for a frame: more than can be kept.
        for (int frame = 0; frame < 3 * static_cast<int>(WebText::MaxLines()); ++frame) {
            DrawLine(text, std::to_string(frame / 2), 60);
            text.EndFrame();
        }
        EXPECT_LE(text.WholeLines(), WebText::MaxLines());
    }
    EXPECT_EQ(pictures.Live(), 0u) << "every glyph and line released at the end";
}
