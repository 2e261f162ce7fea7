// Desktop text: a frame that draws more sizes than the font cache holds still paints only
// live pictures; what the cache lets go is freed once the frame is over.
#include <gtest/gtest.h>

#include <SDL.h>

#include <string>
#include <vector>

#include "backends/sdl/TextDrawer.h"

TEST(TextDrawer, AFrameOfManySizesKeepsEveryLineItDrewUntilItsEnd) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_ARGB8888);
    ASSERT_NE(surface, nullptr);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    ASSERT_NE(renderer, nullptr);
    {
        TextDrawer text(renderer, TextDrawer::DefaultFontPath());
        std::vector<DrawOp> frame;
        // A pulse and a resize in one frame: far more sizes than the cache keeps fonts for.
        for (int size = 8; size < 108; ++size)
            text.Draw("Score", static_cast<float>(size), Colors::Black, {{32, 32}, TextLabel::Align::Center}, frame);
        ASSERT_EQ(frame.size(), 100u);
        std::uint64_t generation = text.Generation();
        for (const DrawOp& op : frame)
            EXPECT_EQ(SDL_QueryTexture(static_cast<SDL_Texture*>(op.texture), nullptr, nullptr, nullptr, nullptr), 0)
                << "a line this frame drew was freed before the frame was painted";
        text.EndFrame();
        EXPECT_NE(text.Generation(), generation) << "the lines let go are freed at the end, and the last frame is not compared with";
    }
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
}
