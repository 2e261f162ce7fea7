// Desktop text: one font whatever the sizes, a bounded number of rendered lines, and never
// a line freed that the frame being shown has drawn.
#include <gtest/gtest.h>

#include <SDL.h>

#include <set>
#include <string>
#include <vector>

#include "backends/sdl/TextDrawer.h"

namespace {
class DesktopText : public ::testing::Test {
protected:
    void SetUp() override {
        surface_ = SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_ARGB8888);
        ASSERT_NE(surface_, nullptr);
        renderer = SDL_CreateSoftwareRenderer(surface_);
        ASSERT_NE(renderer, nullptr);
    }
    void TearDown() override {
        if (renderer) SDL_DestroyRenderer(renderer);
        if (surface_) SDL_FreeSurface(surface_);
    }
    // The screen's pixels with only this line on it.
    std::vector<Uint32> Shown(void* texture) {
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        SDL_RenderCopy(renderer, static_cast<SDL_Texture*>(texture), nullptr, nullptr);
        std::vector<Uint32> pixels(64 * 64);
        SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(), 64 * 4);
        return pixels;
    }
    static bool Alive(void* texture) {
        return SDL_QueryTexture(static_cast<SDL_Texture*>(texture), nullptr, nullptr, nullptr, nullptr) == 0;
    }
    SDL_Renderer* renderer = nullptr;

private:
    SDL_Surface* surface_ = nullptr;
};
}  // namespace

TEST_F(DesktopText, AFrameOfManySizesKeepsEveryLineItDrewUntilItsEnd) {
    TextDrawer text(renderer, TextDrawer::DefaultFontPath());
    std::vector<DrawOp> frame;
    // A pulse and a resize in one frame: more sizes than the cache keeps lines for.
    for (int size = 8; size < 8 + static_cast<int>(TextDrawer::MaxLines()) + 20; ++size)
        text.Draw("Score", static_cast<float>(size), Colors::Black, {{32, 32}, TextLabel::Align::Center}, frame);
    ASSERT_EQ(frame.size(), TextDrawer::MaxLines() + 20);
    text.EndFrame();
    for (const DrawOp& op : frame) EXPECT_TRUE(Alive(op.texture)) << "a line the frame just shown drew was freed";
    std::vector<DrawOp> next;
    text.Draw("Score", 30, Colors::Black, {{32, 32}, TextLabel::Align::Center}, next);
    text.EndFrame();
    EXPECT_LE(text.LineCount(), TextDrawer::MaxLines());
    EXPECT_TRUE(Alive(next.at(0).texture));
}

TEST_F(DesktopText, ASwellingTextKeepsOneFontAndABoundedNumberOfLines) {
    TextDrawer text(renderer, TextDrawer::DefaultFontPath());
    std::vector<DrawOp> later;
    // The last seconds' digits swell through a new size every frame, over and over.
    for (int frame = 0; frame < 600; ++frame) {
        std::vector<DrawOp> ops;
        text.Draw(std::to_string(9 - frame / 60), 100.0f + static_cast<float>(frame % 60) * 0.5f, Colors::Black,
                  {{32, 32}, TextLabel::Align::Center}, ops);
        ASSERT_EQ(ops.size(), 1u);
        text.EndFrame();
        ASSERT_EQ(text.FontCount(), 1u) << "a font face opened for each size, after frame " << frame;
        ASSERT_LE(text.LineCount(), TextDrawer::MaxLines()) << "after frame " << frame;
    }
    // A size drawn again after the font was set to others renders as a font opened at it.
    text.Draw("5", 100, Colors::Black, {{32, 32}, TextLabel::Align::Center}, later);
    ASSERT_EQ(later.size(), 1u);
    TextDrawer fresh(renderer, TextDrawer::DefaultFontPath());
    std::vector<DrawOp> once;
    fresh.Draw("5", 100, Colors::Black, {{32, 32}, TextLabel::Align::Center}, once);
    ASSERT_EQ(once.size(), 1u);
    int w1 = 0, h1 = 0, w2 = 0, h2 = 0;
    SDL_QueryTexture(static_cast<SDL_Texture*>(later[0].texture), nullptr, nullptr, &w2, &h2);
    SDL_QueryTexture(static_cast<SDL_Texture*>(once[0].texture), nullptr, nullptr, &w1, &h1);
    EXPECT_EQ(w1, w2);
    EXPECT_EQ(h1, h2);
    EXPECT_EQ(Shown(once[0].texture), Shown(later[0].texture));
}
