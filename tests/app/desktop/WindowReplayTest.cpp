// A record played back in the desktop's window reaches the record's score, and written to an
// animated GIF gives a file any decoder reads, a picture every tenth of the game's seconds.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gif_lib.h>

#include "app/GameReplay.h"
#include "app/desktop/Desktop.h"
#include "app/desktop/WindowReplay.h"
#include "persistence/TestSupport.h"

namespace {
const std::filesystem::path kRecords = std::filesystem::path(MATCH3_TEST_DATA) / "records";

int ScoreOf(const std::string& name) {
    int score = -1;
    std::ifstream(kRecords / (name + ".score")) >> score;
    return score;
}

WindowReplayOptions Quick(const std::string& name) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    WindowReplayOptions options;
    options.record = (kRecords / (name + ".m3r")).string();
    options.width = 180, options.height = 320;
    options.renderer = RendererWish::Software;
    options.paced = false;
    options.holdSeconds = 1;
    return options;
}

DesktopCommand Parse(const std::string& record, std::vector<std::string> words) {
    GameOptions game;
    game.replay = record;
    game.desktopArgs = std::move(words);
    return ParseDesktopCommand(game);
}
}  // namespace

TEST(WindowReplay, RecordsOfEitherBuildPlayInTheWindowToTheirScore) {
    for (const char* name : {"desktop-seed21", "web-seed21"}) {
        SCOPED_TRACE(name);
        std::ostringstream out, err;
        ASSERT_EQ(RunWindowReplay(Quick(name), out, err), 0) << err.str();
        EXPECT_NE(out.str().find("replay: score=" + std::to_string(ScoreOf(name)) + " "), std::string::npos) << out.str();
        EXPECT_EQ(out.str().find("unfinished"), std::string::npos) << out.str();
    }
}

TEST(WindowReplay, AGifOfTheWholeGameAtItsPace) {
    testsupport::TempFolder folder;
    WindowReplayOptions options = Quick("desktop-seed21");
    options.gif = (folder.path() / "game.gif").string();
    std::ostringstream out, err;
    ASSERT_EQ(RunWindowReplay(options, out, err), 0) << err.str();
    EXPECT_NE(out.str().find("score=" + std::to_string(ScoreOf("desktop-seed21"))), std::string::npos) << out.str();

    // giflib reads the pictures as written; a decoder that composes every picture in one
    // growing buffer would cost minutes under the sanitizers for a game this long.
    int code = 0;
    GifFileType* gif = DGifOpenFileName(options.gif.c_str(), &code);
    ASSERT_NE(gif, nullptr) << GifErrorString(code);
    ASSERT_EQ(DGifSlurp(gif), GIF_OK) << GifErrorString(gif->Error);
    EXPECT_EQ(gif->SWidth, 180);
    EXPECT_EQ(gif->SHeight, 320);
    const int frames = gif->ImageCount;
    // The pictures' delays add up to the game's own time and the panel held after it.
    replay::GameRecord record;
    std::string error;
    ASSERT_TRUE(ReadRecordFile((kRecords / "desktop-seed21.m3r").string(), record, error)) << error;
    const ReplayResult result = ReplayGame(record);
    double seconds = options.holdSeconds;
    for (std::uint64_t i = 0; i < result.frames; ++i) seconds += record.frames[i].dt;
    long long shown = 0;
    // Pictures changing as the game goes: after the first, each holds only what changed, the
    // rest see-through, so a picture with a pixel that is not see-through shows a change.
    int changed = 0;
    for (int i = 0; i < frames; ++i) {
        GraphicsControlBlock control{};
        ASSERT_EQ(DGifSavedExtensionToGCB(gif, i, &control), GIF_OK);
        shown += control.DelayTime * 10;
        if (i == 0) continue;
        const SavedImage& picture = gif->SavedImages[i];
        const long long pixels = static_cast<long long>(picture.ImageDesc.Width) * picture.ImageDesc.Height;
        for (long long p = 0; p < pixels; ++p)
            if (picture.RasterBits[p] != control.TransparentColor) {
                ++changed;
                break;
            }
    }
    DGifCloseFile(gif, &code);
    EXPECT_NEAR(static_cast<double>(shown) / 1000, seconds, 0.2);
    EXPECT_NEAR(frames, seconds * 10, 3);
    EXPECT_GT(changed, frames / 2);
}

TEST(WindowReplay, ItsWordsAreCheckedBeforeAnythingRuns) {
    struct Case {
        std::vector<std::string> words;
        bool ok;
    };
    const Case cases[] = {
        {{}, true},
        {{"--window", "360x640", "--fullscreen"}, true},
        {{"--record", "game.gif", "--window", "180x320"}, true},
        {{"--screenshot", "a.png"}, false},
        {{"--frames", "60"}, false},
        {{"--record", "game.gif", "--fullscreen"}, false},
        {{"--record", "game.gif", "--renderer", "accelerated"}, false},
    };
    for (const Case& c : cases) {
        const DesktopCommand command = Parse("game.m3r", c.words);
        EXPECT_EQ(command.replay.has_value(), c.ok) << testing::PrintToString(c.words) << ": " << command.error;
    }
    const DesktopCommand gif = Parse("game.m3r", {"--record", "game.gif"});
    ASSERT_TRUE(gif.replay);
    EXPECT_EQ(gif.replay->gif, "game.gif");
    EXPECT_EQ(gif.replay->record, "game.m3r");
}

TEST(WindowReplay, ABrokenRecordIsRefusedWithItsReason) {
    testsupport::TempFolder folder;
    WindowReplayOptions options = Quick("desktop-seed21");
    options.record = (folder.path() / "junk.m3r").string();
    std::ofstream(options.record) << "not a record";
    std::ostringstream out, err;
    EXPECT_EQ(RunWindowReplay(options, out, err), 1);
    EXPECT_NE(err.str().find("is refused"), std::string::npos) << err.str();
    EXPECT_EQ(out.str(), "");
}
