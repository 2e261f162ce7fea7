// The pulse of a UI element: its turning points, its pace, and a fresh start on each showing.
#include <gtest/gtest.h>

#include <vector>

#include "backends/headless/HeadlessBackend.h"
#include "engine/Scene.h"
#include "shell/GUISizePingPong.h"

namespace {

class PulseWorld {
public:
    explicit PulseWorld(Vec3 startScale, float changeDelay = 0.03f, Vec3 minScale = {0.5f, 0.5f, 0.5f}) {
        backend.engine().Scenes().Register("UI", [=](Scene& scene) {
            SceneObject& element = scene.CreateObject("Element");
            element.localScale = startScale;
            auto& pulse = element.Add<GUISizePingPong>();
            pulse.changeDelay = changeDelay;
            pulse.minScale = minScale;
        });
        backend.engine().Scenes().LoadNow("UI");
        last_ = Element().localScale;
        steps.push_back(last_);  // the first step runs as the element is shown
    }
    SceneObject& Element() { return *backend.engine().Scenes().Active()->FindObject("Element"); }
    // Runs frames, recording every scale step.
    void Run(int frames) {
        for (int i = 0; i < frames; ++i) {
            backend.Frame();
            if (Element().localScale != last_) steps.push_back(last_ = Element().localScale);
        }
    }
    HeadlessBackend backend{60};
    std::vector<Vec3> steps;

private:
    Vec3 last_;
};

TEST(GUISizePingPongTest, FromFullSizeItDipsJustBelowTheMinimumThenClimbsBackToOne) {
    PulseWorld world({1, 1, 1});
    world.Run(2 * 110);  // a step every other frame at 60 frames a second
    ASSERT_GE(world.steps.size(), 103u);
    EXPECT_NEAR(world.steps[50].x, 0.49f, 1e-4f);  // the 51st step turns
    EXPECT_GT(world.steps[49].x, 0.5f);
    EXPECT_GT(world.steps[51].x, world.steps[50].x);
    EXPECT_GE(world.steps[101].x, 1.0f);  // one full pulse: 102 steps
    EXPECT_LT(world.steps[100].x, 1.0f);
    EXPECT_LT(world.steps[102].x, world.steps[101].x);
}

TEST(GUISizePingPongTest, TurnsAtTheBoundsFromAnyStart) {
    struct Case {
        float start;
        float lowest, highest;  // over two pulses
    };
    const std::vector<Case> cases = {
        {1.2f, 0.495f, 1.19f},   // shrinks first, then never grows past 1.0
        {0.4f, 0.39f, 1.005f},   // at or below the minimum: one step down, then up
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        PulseWorld world({c.start, c.start, c.start});
        world.Run(2 * 300);
        float lowest = 10, highest = 0;
        for (Vec3 s : world.steps) lowest = std::min(lowest, s.x), highest = std::max(highest, s.x);
        // A turn comes at the first step at or past its bound, so within one step of it.
        EXPECT_NEAR(lowest, c.lowest, 0.006f);
        EXPECT_NEAR(highest, c.highest, 0.006f);
        float afterFirstTurn = 0;
        bool turned = false;
        for (std::size_t i = 1; i < world.steps.size(); ++i) {
            if (world.steps[i].x > world.steps[i - 1].x) turned = true;
            if (turned) afterFirstTurn = std::max(afterFirstTurn, world.steps[i].x);
        }
        EXPECT_LE(afterFirstTurn, 1.0f + 0.01f);
    }
}

TEST(GUISizePingPongTest, AZeroDelayStepsEveryFrameAndAllAxesMoveTogether) {
    PulseWorld world({1, 1, 1}, 0.0f, {0.5f, 0.9f, 0.1f});
    world.Run(10);
    ASSERT_EQ(world.steps.size(), 11u);
    Vec3 s = world.steps.back();
    EXPECT_NEAR(s.x, 0.89f, 1e-4f);
    EXPECT_EQ(s.x, s.y);
    EXPECT_EQ(s.x, s.z);
}

TEST(GUISizePingPongTest, ShowingAgainStartsAFreshPulseShrinkingFromTheScaleItHas) {
    PulseWorld world({1, 1, 1}, 0.0f);
    world.Run(60);  // past the turn: growing
    ASSERT_GT(world.steps.back().x, world.steps[world.steps.size() - 2].x);
    world.Element().SetActive(false);
    const float held = world.Element().localScale.x;
    world.backend.Frames(5);
    EXPECT_EQ(world.Element().localScale.x, held);
    world.Element().SetActive(true);
    EXPECT_NEAR(world.Element().localScale.x, held - 0.01f, 1e-5f);
}

}  // namespace
