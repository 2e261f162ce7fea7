// Every control a thumb can reach has a target at least 44 window points square, apart from
// every other's, on a phone held either way up: the scenes' own, and those the stand-in
// services make later (the leaderboard, the rewarded ad).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/desktop/ScreenScript.h"
#include "backends/sdl/SdlWorld.h"
#include "engine/ClassWide.h"
#include "engine/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/LayoutRect.h"
#include "engine/ui/UiImage.h"

namespace {
struct Target {
    std::string name;
    WindowRect at;
};

// The buttons a press can reach, walked in the order presses are taken: whatever lies under
// a shown picture that blocks presses over the whole window is out of reach.
std::vector<Target> ReachableTargets(SdlWorld& world) {
    Engine& engine = world.engine();
    int width = 0, height = 0;
    SDL_GetWindowSize(world.backend->Window(), &width, &height);
    std::vector<Target> found;
    std::function<void(SceneObject&)> walk = [&](SceneObject& object) {
        if (!object.IsActiveSelf() || object.IsDestroyed()) return;
        if (const LayoutRect* rect = object.Find<LayoutRect>()) {
            const Button* button = object.Find<Button>();
            const UiImage* image = object.Find<UiImage>();
            if (button) {
                const Button::HitArea area = button->HitAreaOf(*rect);
                found.push_back({object.name, world.WindowRectOfCanvas(area.centre, area.size)});
            } else if (image && image->blocksPointer) {
                const WindowRect r = world.WindowRectOfCanvas(object.WorldPosition().XY(), rect->WorldSize());
                if (r.left <= 0.5f && r.top <= 0.5f && r.right >= width - 0.5f && r.bottom >= height - 0.5f) found.clear();
            }
        }
        for (SceneObject* child : object.Children()) walk(*child);
    };
    for (SceneObject* root : engine.Scenes().Active()->Roots())
        if (root->Find<Canvas>()) walk(*root);
    return found;
}

void ExpectThumbSizedAndApart(SdlWorld& world, const std::string& where) {
    SCOPED_TRACE(where);
    const std::vector<Target> targets = ReachableTargets(world);
    ASSERT_FALSE(targets.empty());
    for (const Target& t : targets) {
        EXPECT_GE(t.at.right - t.at.left, 44.0f) << t.name;
        EXPECT_GE(t.at.bottom - t.at.top, 44.0f) << t.name;
    }
    for (std::size_t i = 0; i < targets.size(); ++i)
        for (std::size_t j = i + 1; j < targets.size(); ++j) {
            const WindowRect &a = targets[i].at, &b = targets[j].at;
            const bool overlap = std::min(a.right, b.right) - std::max(a.left, b.left) > 0.5f &&
                                 std::min(a.bottom, b.bottom) - std::max(a.top, b.top) > 0.5f;
            EXPECT_FALSE(overlap) << targets[i].name << " and " << targets[j].name;
        }
}

void Press(SdlWorld& world, const std::string& name) {
    ASSERT_TRUE(screenscript::Tap(*world.backend, name)) << name;
    world.Frames(60);
}
}  // namespace

TEST(TouchTargets, EveryReachableControlIsAThumbsSizeAndApartOnPhonesEitherWayUp) {
    struct Shape {
        int width, height;
    };
    // The narrowest phone and a common one, each upright and on its side.
    for (Shape shape : {Shape{320, 568}, Shape{568, 320}, Shape{390, 844}, Shape{844, 390}}) {
        const std::string size = std::to_string(shape.width) + "x" + std::to_string(shape.height);
        ClassWide::ResetAll();
        {
            SdlWorld world(kMenuScene, shape.width, shape.height);
            world.Frames(90);
            ExpectThumbSizedAndApart(world, size + " the Menu");
            Press(world, "GetItemsButton");
            ExpectThumbSizedAndApart(world, size + " the item popup");
            Press(world, "WatchAdButton");
            ExpectThumbSizedAndApart(world, size + " the rewarded ad");
        }
        ClassWide::ResetAll();
        {
            SdlWorld world(kMenuScene, shape.width, shape.height);
            world.Frames(90);
            Press(world, "MenuLeaderboardButton");
            ExpectThumbSizedAndApart(world, size + " the leaderboard");
        }
        ClassWide::ResetAll();
        SdlWorld world(kGameScene, shape.width, shape.height);
        world.Frames(90);
        ExpectThumbSizedAndApart(world, size + " a game");
    }
}
