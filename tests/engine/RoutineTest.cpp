// Routines: their waits, first step at once, waiting on each other, and stopping.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backends/headless/HeadlessBackend.h"
#include "engine/Scene.h"

namespace {
class Host : public Component {};

class RoutineTest : public ::testing::Test {
protected:
    RoutineTest() {
        backend.engine().Scenes().Register("S", [](Scene& s) { s.CreateObject("host").Add<Host>(); });
        backend.engine().Scenes().LoadNow("S");
        host = backend.engine().Scenes().Active()->FindActive<Host>();
    }
    HeadlessBackend backend{60};
    Host* host = nullptr;
    std::vector<std::string> trace;
    std::uint64_t Frame() const { return backend.engine().FrameCount(); }
};
}  // namespace

TEST_F(RoutineTest, FirstStepRunsAtOnceAndSecondsWaitResumesOnTheFirstFrameAfterTheSpan) {
    std::uint64_t resumedAt = 0;
    auto routine = [&]() -> Routine {
        trace.push_back("started");
        co_await Seconds(0.05);
        resumedAt = Frame();
    };
    std::uint64_t startFrame = Frame();
    host->StartRoutine(routine());
    EXPECT_EQ(trace, std::vector<std::string>{"started"});
    backend.Frames(5);
    EXPECT_EQ(resumedAt, startFrame + 3) << "3 frames of 1/60 s make 0.05 s";
}

TEST_F(RoutineTest, ZeroSecondsAndUntilWaitAtLeastOneFrame) {
    bool flag = true;
    std::vector<std::uint64_t> steps;
    auto routine = [&]() -> Routine {
        co_await Seconds(0);
        steps.push_back(Frame());
        co_await Until([&] { return flag; });
        steps.push_back(Frame());
        flag = false;
        co_await Until([&] { return flag; });
        steps.push_back(Frame());
    };
    std::uint64_t start = Frame();
    host->StartRoutine(routine());
    backend.Frames(3);
    flag = true;
    backend.Frame();
    EXPECT_EQ(steps, (std::vector<std::uint64_t>{start + 1, start + 2, start + 4}));
}

TEST_F(RoutineTest, AwaitingARoutineResumesTheCallerInTheFrameItEnds) {
    auto child = [&](int steps) -> Routine {
        for (int i = 0; i < steps; ++i) co_await NextFrame{};
        trace.push_back("child done at " + std::to_string(Frame()));
    };
    auto parent = [&]() -> Routine {
        co_await child(0);  // ends in its first step: the caller goes straight on
        trace.push_back("after instant child at " + std::to_string(Frame()));
        co_await child(2);
        trace.push_back("after child at " + std::to_string(Frame()));
    };
    host->StartRoutine(parent());
    backend.Frames(4);
    EXPECT_EQ(trace, (std::vector<std::string>{"child done at 0", "after instant child at 0", "child done at 2",
                                               "after child at 2"}));
    EXPECT_EQ(backend.engine().Routines().Count(), 0u) << "no routine frame is left behind";
}

TEST_F(RoutineTest, StoppingOneOrAllAndFinishedWait) {
    auto forever = [&](std::string name) -> Routine {
        while (true) {
            co_await NextFrame{};
            trace.push_back(name);
        }
    };
    RoutineHandle a = host->StartRoutine(forever("a"));
    host->StartRoutine(forever("b"));
    bool sawEnd = false;
    auto watcher = [&]() -> Routine {
        co_await Finished(a);
        sawEnd = true;
    };
    host->StartRoutine(watcher());
    backend.Frame();
    host->StopRoutine(a);
    backend.Frame();
    EXPECT_TRUE(sawEnd);
    EXPECT_EQ(trace, (std::vector<std::string>{"a", "b", "b"}));
    host->StopAllRoutines();
    backend.Frame();
    EXPECT_EQ(trace.size(), 3u);
    EXPECT_EQ(backend.engine().Routines().Count(), 0u);
}

TEST_F(RoutineTest, ARoutineMayStopItselfAndEndsAtItsNextSuspension) {
    RoutineHandle self;
    auto routine = [&]() -> Routine {
        co_await NextFrame{};
        host->StopRoutine(self);
        trace.push_back("went on to its wait");
        co_await NextFrame{};
        trace.push_back("never");
    };
    self = host->StartRoutine(routine());
    backend.Frames(3);
    EXPECT_EQ(trace, std::vector<std::string>{"went on to its wait"});
    EXPECT_EQ(backend.engine().Routines().Count(), 0u);
}

TEST_F(RoutineTest, UnloadingTheSceneEndsItsRoutines) {
    int steps = 0;
    auto counting = [&]() -> Routine {
        while (true) {
            co_await NextFrame{};
            ++steps;
        }
    };
    host->StartRoutine(counting());
    backend.Frame();
    backend.engine().Scenes().LoadNow("S");
    backend.Frames(3);
    EXPECT_EQ(steps, 1);
    EXPECT_EQ(backend.engine().Routines().Count(), 0u);
}

namespace {
// Starts a 0.05 s wait from its OnFrame, as game code does when it reacts to input.
class StartsFromFrame : public Component {
public:
    std::uint64_t startedAt = 0, resumedAt = 0;
    void OnFrame() override {
        if (startedAt) return;
        startedAt = Engine::Current().FrameCount();
        StartRoutine(Wait());
    }

private:
    Routine Wait() {
        co_await Seconds(0.05);
        resumedAt = Engine::Current().FrameCount();
    }
};
}  // namespace

TEST(RoutineTiming, AWaitBegunBeforeTheRoutinesStepCountsFromThisFrame) {
    HeadlessBackend backend(60);
    backend.engine().Scenes().Register("S", [](Scene& s) { s.CreateObject("o").Add<StartsFromFrame>(); });
    backend.engine().Scenes().LoadNow("S");
    backend.Frames(6);
    auto* probe = backend.engine().Scenes().Active()->FindActive<StartsFromFrame>();
    EXPECT_EQ(probe->resumedAt, probe->startedAt + 3) << "0.05 s is three frames, not two";
}
