// The canvas's match factor follows the screen's aspect ratio: width on screens as tall as the
// reference layout or taller, height on wider ones.
#include <gtest/gtest.h>

#include <vector>

#include "backends/headless/HeadlessBackend.h"
#include "engine/Scene.h"
#include "shell/CanvasManager.h"

namespace {

struct CanvasWorld {
    explicit CanvasWorld(int width, int height) : backend(60, width, height) {
        backend.engine().Scenes().Register("UI", [](Scene& scene) {
            SceneObject& canvas = scene.CreateObject("Canvas");
            canvas.Add<Canvas>();
            canvas.Add<CanvasScaler>().referenceResolution = {1280, 1920};
            canvas.Add<CanvasManager>();
        });
        backend.engine().Scenes().LoadNow("UI");
        backend.Frame();
    }
    CanvasScaler& scaler() { return *backend.engine().Scenes().FindActive<CanvasScaler>(); }
    HeadlessBackend backend;
};

TEST(CanvasManagerTest, DecidesAtStartFromTheAspectRatio) {
    struct Case {
        int width, height;
        float factor;
    };
    const std::vector<Case> cases = {
        {1280, 1920, 0},  // exactly the reference
        {640, 960, 0},    // the same ratio, smaller
        {1281, 1920, 1},  // slightly wider
        {1080, 1920, 0},  // taller
        {1920, 1080, 1},  // landscape
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        CanvasWorld world(c.width, c.height);
        EXPECT_EQ(world.scaler().matchFactor, c.factor);
    }
}

TEST(CanvasManagerTest, ReDecidesOnTheFirstFrameOfANewRatioOnly) {
    CanvasWorld world(1280, 1920);
    world.scaler().matchFactor = 0.5f;  // left alone while the ratio stays
    world.backend.Frames(3);
    EXPECT_EQ(world.scaler().matchFactor, 0.5f);

    world.backend.engine().Push(InputEvent::Resized(1920, 1280));
    world.backend.Frame();
    EXPECT_EQ(world.scaler().matchFactor, 1.0f);
    world.backend.engine().Push(InputEvent::Resized(1280, 2000));
    world.backend.Frame();
    EXPECT_EQ(world.scaler().matchFactor, 0.0f);
}

}  // namespace
