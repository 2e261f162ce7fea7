// The game records an animated picture of a swap and its cascade without a window, and takes
// the steps a picture asks for before it is made.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <sstream>

#include "app/desktop/Desktop.h"
#include "persistence/TestSupport.h"

namespace {
DesktopCommand Parse(std::vector<std::string> words) {
    GameOptions game;
    game.desktopArgs = std::move(words);
    return ParseDesktopCommand(game);
}
}  // namespace

TEST(Recording, AGifOfTheSwapAndItsCascadeFrameByFrame) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    testsupport::TempFolder folder;
    DesktopCommand command = Parse({"--record", (folder.path() / "swap.gif").string(), "--frames", "40", "--window", "180x320"});
    ASSERT_TRUE(command.screenshot) << command.error;
    std::ostringstream err;
    ASSERT_EQ(RunRecording(*command.screenshot, err), 0) << err.str();

    int code = 0;
    GifFileType* gif = DGifOpenFileName((folder.path() / "swap.gif").string().c_str(), &code);
    ASSERT_NE(gif, nullptr) << GifErrorString(code);
    ASSERT_EQ(DGifSlurp(gif), GIF_OK);
    EXPECT_EQ(gif->SWidth, 180);
    EXPECT_EQ(gif->SHeight, 320);
    ASSERT_EQ(gif->ImageCount, 20) << "every other frame of 40";
    // Something moves from picture to picture while the cascade runs.
    int changes = 0;
    const auto bytes = static_cast<std::size_t>(180 * 320);
    for (int i = 1; i < gif->ImageCount; ++i)
        changes += std::memcmp(gif->SavedImages[i].RasterBits, gif->SavedImages[i - 1].RasterBits, bytes) != 0;
    EXPECT_GE(changes, 10);
    DGifCloseFile(gif, &code);
}

TEST(Recording, PictureStepsAreCheckedBeforeAnythingRuns) {
    struct Case {
        std::vector<std::string> words;
        bool ok;
    };
    const Case cases[] = {
        {{"--screenshot", "a.png", "--scene", "Game", "--swap", "--after", "3"}, true},
        {{"--screenshot", "a.png", "--press", "GetItemsButton", "--press", "PopupCloseButton"}, true},
        {{"--record", "a.gif", "--frames", "60", "--window", "360x640"}, true},
        {{"--screenshot", "a.png", "--after", "3"}, false},      // --after counts from a swap
        {{"--record", "a.gif", "--swap"}, false},                // the recording makes its own
        {{"--record", "a.gif", "--screenshot", "b.png"}, false},  // one picture at a time
        {{"--press", "PlayButton"}, false},                      // only with a picture
        {{"--screenshot", "a.png", "--after", "-1", "--swap"}, false},
    };
    for (const Case& c : cases) {
        DesktopCommand command = Parse(c.words);
        EXPECT_EQ(command.screenshot.has_value(), c.ok) << testing::PrintToString(c.words) << ": " << command.error;
        EXPECT_EQ(command.error.empty(), c.ok) << testing::PrintToString(c.words);
    }
}
