// The banner keeps to the bottom edge of the window, inside it, whatever its shape, and moves
// with the window when that changes shape.
#include <gtest/gtest.h>

#include "app/desktop/ScreenScript.h"
#include "backends/sdl/SdlWorld.h"
#include "engine/ClassWide.h"
#include "engine/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/LayoutRect.h"

namespace {
// The banner's rectangle in window coordinates, or nothing while none is shown.
std::optional<WindowRect> BannerRect(SdlWorld& world) {
    Scene* scene = world.engine().Scenes().Active();
    if (!scene) return std::nullopt;
    for (const auto& object : scene->Objects()) {
        if (object->name != "HouseAdBanner" || object->IsDestroyed() || !object->IsActive()) continue;
        return world.WindowRectOfCanvas(object->WorldPosition().XY(), object->Find<LayoutRect>()->size);
    }
    return std::nullopt;
}

void ExpectAlongTheBottom(SdlWorld& world, int width, int height) {
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
    std::optional<WindowRect> r = BannerRect(world);
    ASSERT_TRUE(r);
    EXPECT_GE(r->left, -0.5f);
    EXPECT_LE(r->right, static_cast<float>(width) + 0.5f);
    EXPECT_GE(r->top, 0.0f);
    EXPECT_NEAR(r->bottom, static_cast<float>(height), 1.0f) << "against the bottom edge";
    EXPECT_LT(r->bottom - r->top, static_cast<float>(height) * 0.15f) << "a strip, not a screen";
}
}  // namespace

TEST(BannerPlacement, KeepsToTheBottomEdgeOfEveryWindowShape) {
    struct Shape {
        int width, height;
    };
    for (Shape shape : {Shape{800, 600}, Shape{400, 900}, Shape{540, 960}, Shape{1280, 720}}) {
        ClassWide::ResetAll();  // each window is a fresh run, whose banner loads anew
        SdlWorld world(kGameScene, shape.width, shape.height);
        world.Frames(90);
        ExpectAlongTheBottom(world, shape.width, shape.height);
    }
}

// A phone or a tablet turned on its side shows the same banner, a strip as wide as the
// device upright and of the standard banner's shape (on its side it shrank to a third of a
// phone's width, its text too small to read).
TEST(BannerPlacement, TurnedOnItsSideTheBannerIsTheSameStrip) {
    struct Shape {
        int width, height;
    };
    for (Shape upright : {Shape{390, 844}, Shape{320, 568}, Shape{768, 1024}}) {
        float widths[2] = {};
        for (int turned = 0; turned < 2; ++turned) {
            const int width = turned ? upright.height : upright.width, height = turned ? upright.width : upright.height;
            SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
            ClassWide::ResetAll();
            SdlWorld world(kMenuScene, width, height);
            world.Frames(90);
            std::optional<WindowRect> r = BannerRect(world);
            ASSERT_TRUE(r);
            widths[turned] = r->right - r->left;
            EXPECT_NEAR((r->bottom - r->top) * 320 / 50, widths[turned], 1.0f) << "the standard banner's shape";
        }
        EXPECT_NEAR(widths[1], widths[0], 1.0f) << upright.width << "x" << upright.height << " turned";
    }
}

// The lowest window point of every control on the canvas that takes a press, and of the
// board, which is laid out in the world.
float LowestOfThePlay(SdlWorld& world, std::string& lowest) {
    float bottom = 0;
    for (const auto& object : world.engine().Scenes().Active()->Objects()) {
        if (object->IsDestroyed() || !object->IsActive() || object->name.rfind("HouseAd", 0) == 0) continue;
        const LayoutRect* rect = object->Find<LayoutRect>();
        if (!rect) continue;
        Vec2 centre = object->WorldPosition().XY(), half = rect->WorldSize() * 0.5f;
        float y = 0;
        if (object->name == "Board")
            y = world.backend->WindowPointOfWorld({centre.x, centre.y - half.y}).y;
        else if (object->Find<Button>())
            y = world.backend->WindowPointOfCanvas({centre.x, centre.y - half.y}).y;
        else
            continue;
        if (y > bottom) bottom = y, lowest = object->name;
    }
    return bottom;
}

TEST(BannerPlacement, NothingOfThePlayLiesUnderTheBannerOnAnyShape) {
    struct Shape {
        int width, height;
    };
    // A tall phone, the squatter shapes a tablet and a landscape window have, and between;
    // a phone and a tablet on their sides.
    for (Shape shape : {Shape{390, 844}, Shape{390, 585}, Shape{768, 1024}, Shape{1280, 720}, Shape{844, 390}, Shape{1024, 768}}) {
        for (const std::string& scene : {kMenuScene, kGameScene}) {
            SCOPED_TRACE(scene + " " + std::to_string(shape.width) + "x" + std::to_string(shape.height));
            ClassWide::ResetAll();
            SdlWorld world(scene, shape.width, shape.height);
            world.Frames(90);
            std::optional<WindowRect> banner = BannerRect(world);
            ASSERT_TRUE(banner);
            std::string lowest;
            EXPECT_LE(LowestOfThePlay(world, lowest), banner->top + 0.5f) << lowest << " reaches under the banner";
        }
    }
}

TEST(BannerPlacement, FollowsTheWindowWhenItChangesShape) {
    ClassWide::ResetAll();
    SdlWorld world(kGameScene, 540, 960);
    world.Frames(90);
    ExpectAlongTheBottom(world, 540, 960);
    SDL_SetWindowSize(world.backend->Window(), 800, 600);
    world.Frames(3);
    ExpectAlongTheBottom(world, 800, 600);
}

// The leaderboard's panel, made for a tall screen, stays whole and clear of the banner on a
// phone on its side (it reached past the top and into the banner's band), and as it was upright.
TEST(BannerPlacement, TheLeaderboardsPanelKeepsWholeAboveTheBannerEitherWayUp) {
    struct Shape {
        int width, height;
    };
    for (Shape shape : {Shape{390, 844}, Shape{844, 390}, Shape{568, 320}, Shape{1024, 768}}) {
        SCOPED_TRACE(std::to_string(shape.width) + "x" + std::to_string(shape.height));
        ClassWide::ResetAll();
        SdlWorld world(kMenuScene, shape.width, shape.height);
        world.Frames(90);
        ASSERT_TRUE(screenscript::Tap(*world.backend, "MenuLeaderboardButton"));
        world.Frames(60);
        const SceneObject* panel = world.engine().Scenes().Active()->FindObject("LeaderboardPanel");
        ASSERT_TRUE(panel && panel->IsActive());
        const WindowRect r = world.WindowRectOfCanvas(panel->WorldPosition().XY(), panel->Find<LayoutRect>()->WorldSize());
        std::optional<WindowRect> banner = BannerRect(world);
        ASSERT_TRUE(banner);
        EXPECT_GE(r.top, 0.0f);
        EXPECT_GE(r.left, 0.0f);
        EXPECT_LE(r.right, static_cast<float>(shape.width));
        EXPECT_LE(r.bottom, banner->top + 0.5f);
    }
}
