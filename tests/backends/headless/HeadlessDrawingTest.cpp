// What a screen would show, read from the headless back end: the drawing the desktop and the
// web paint from, built without a display.
#include <gtest/gtest.h>

#include <string>

#include "backends/shared/DrawList.h"
#include "board/BoardManager.h"
#include "scenes/ShellTestWorld.h"

namespace {
int CountNamed(HeadlessBackend& backend, const DrawList& list, const std::string& prefix) {
    int count = 0;
    for (const DrawOp& op : list.ops)
        if (backend.DrawnName(op.texture).rfind(prefix, 0) == 0) ++count;
    return count;
}
}  // namespace

TEST(HeadlessDrawing, BuildsTheDrawingOfTheSceneAsTheScreenWouldShowIt) {
    ShellTestWorld world;
    world.Launch();
    HeadlessBackend& backend = world.backend;
    const DrawList& menu = backend.Drawing();
    EXPECT_EQ(menu.width, backend.engine().ScreenWidth());
    EXPECT_EQ(menu.height, backend.engine().ScreenHeight());
    ASSERT_FALSE(menu.ops.empty());
    EXPECT_EQ(backend.DrawnName(menu.ops.front().texture), "backdrop");
    std::string hearts = world.Text("HeartCount");
    ASSERT_FALSE(hearts.empty());
    EXPECT_GE(CountNamed(backend, menu, "text " + hearts), 1) << "the heart count is drawn";
    for (const DrawOp& op : menu.ops) {
        PixelRect p = op.Pixels();
        EXPECT_TRUE(p.w <= 0 || p.h <= 0 || Intersects(p, {0, 0, menu.width, menu.height}))
            << backend.DrawnName(op.texture) << " lies off the screen";
    }

    // A scene standing still draws the same list again, handles and all: nothing to repaint.
    DrawList before = menu;
    backend.Frame();
    EXPECT_TRUE(ChangedRects(before, backend.Drawing()).empty());

    world.Press("PlayButton");
    ASSERT_TRUE(world.WaitForScene("Game"));
    BoardManager* board = BoardManager::Instance();
    const DrawList& game = backend.Drawing();
    int tiles = 0;
    for (const Sprite* kind : board->characters)
        if (kind) tiles += CountNamed(backend, game, "sprite " + kind->Name());
    EXPECT_GE(tiles, board->xSize * board->ySize) << "every tile of the board is drawn";
}
