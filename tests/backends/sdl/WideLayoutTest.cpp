// On a window wider than tall the Game scene stands its head-up display beside the board, so
// that the tiles use the window's height; turned back, everything is where a tall window has it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backends/sdl/SdlWorld.h"
#include "board/BoardManager.h"
#include "engine/ClassWide.h"
#include "engine/Scene.h"
#include "engine/ui/LayoutRect.h"

namespace {
BoardManager& Board(SdlWorld& world) { return *world.engine().Scenes().FindActive<BoardManager>(); }

// The board's tiles, from the lowest left cell to the highest right one.
WindowRect TilesRect(SdlWorld& world) {
    BoardManager& board = Board(world);
    const float half = BoardManager::TileSize() * 0.5f;
    Vec2 low = board.tiles(0, 0)->WorldPosition().XY(), high = board.tiles(board.xSize - 1, board.ySize - 1)->WorldPosition().XY();
    Vec2 topLeft = world.backend->WindowPointOfWorld({low.x - half, high.y + half});
    Vec2 bottomRight = world.backend->WindowPointOfWorld({high.x + half, low.y - half});
    return {topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
}

// Everything shown on the canvas that has a size of its own, but what covers the whole
// screen and the banner.
std::vector<std::pair<std::string, WindowRect>> HudRects(SdlWorld& world) {
    std::vector<std::pair<std::string, WindowRect>> found;
    for (const auto& object : world.engine().Scenes().Active()->Objects()) {
        const SceneObject* root = object.get();
        while (root->Parent()) root = root->Parent();
        if (root->name != "Canvas" || object->IsDestroyed() || !object->IsActive() || object->name.rfind("HouseAd", 0) == 0) continue;
        const LayoutRect* rect = object->Find<LayoutRect>();
        if (!rect || rect->size.x >= 10000) continue;
        found.push_back({object->name, world.WindowRectOfCanvas(object->WorldPosition().XY(), rect->WorldSize())});
    }
    return found;
}

Vec2 WindowPointOf(SdlWorld& world, const std::string& name) {
    return world.backend->WindowPointOfCanvas(world.engine().Scenes().Active()->FindObject(name)->WorldPosition().XY());
}
}  // namespace

TEST(WideLayout, TheHeadUpDisplayStandsBesideTheBoardWhoseRowsFillTheHeight) {
    struct Shape {
        int width, height;
    };
    // A phone on its side, a tablet's 4 : 3, a desktop window.
    for (Shape shape : {Shape{844, 390}, Shape{1024, 768}, Shape{1280, 720}}) {
        SCOPED_TRACE(std::to_string(shape.width) + "x" + std::to_string(shape.height));
        ClassWide::ResetAll();
        SdlWorld world(kGameScene, shape.width, shape.height);
        world.Frames(90);
        const WindowRect tiles = TilesRect(world);
        // On the tall layout the nine rows take 0.66 of the height the layout fills.
        const ScreenArea area = world.engine().LayoutArea();
        const float fill = (tiles.bottom - tiles.top) / (area.size.y * static_cast<float>(shape.height) / static_cast<float>(world.engine().ScreenHeight()));
        EXPECT_GE(fill, 0.85f);
        const auto hud = HudRects(world);
        ASSERT_GT(hud.size(), 10u);
        for (const auto& [name, rect] : hud) {
            EXPECT_LT(rect.right, tiles.left) << name << " stands to the board's left";
        }
    }
}

TEST(WideLayout, TurnedBackToTallEverythingIsWhereATallWindowHasIt) {
    ClassWide::ResetAll();
    SdlWorld world(kGameScene, 540, 960);
    world.Frames(90);
    const std::vector<std::string> names = {"Score", "MoveCounter", "TimerBar", "ShuffleButton", "MusicButton"};
    auto where = [&] {
        std::vector<Vec2> points{world.backend->WindowPointOfWorld(Board(world).tiles(0, 0)->WorldPosition().XY())};
        for (const std::string& name : names) points.push_back(WindowPointOf(world, name));
        return points;
    };
    const std::vector<Vec2> tall = where();
    SDL_SetWindowSize(world.backend->Window(), 960, 540);
    world.Frames(3);
    const std::vector<Vec2> wide = where();
    for (std::size_t i = 1; i < wide.size(); ++i) EXPECT_LT(wide[i].x, wide[0].x) << names[i - 1] << " to the board's left";
    SDL_SetWindowSize(world.backend->Window(), 540, 960);
    world.Frames(3);
    const std::vector<Vec2> back = where();
    for (std::size_t i = 0; i < tall.size(); ++i) {
        EXPECT_NEAR(back[i].x, tall[i].x, 0.01f) << i;
        EXPECT_NEAR(back[i].y, tall[i].y, 0.01f) << i;
    }
}
