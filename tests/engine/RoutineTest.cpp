// Routines: their waits, first step at once, waiting on each other, and stopping.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "backends/headless/HeadlessBackend.h"
#include "engine/Scene.h"

namespace {
// Has no behaviour of its own; it gives routines an owner, whose scene and active state bound
// their lives.
class Host : public Component {};

class RoutineTest : public ::testing::Test {
protected:
    // Set up in the constructor rather than in SetUp, so that a derived fixture can override SetUp
    // and still find the scene loaded.
    RoutineTest() {
        backend.engine().Scenes().Register("S", [](Scene& s) { s.CreateObject("host").Add<Host>(); });
        backend.engine().Scenes().LoadNow("S");
        host = backend.engine().Scenes().Active()->FindActive<Host>();
    }
    HeadlessBackend backend{60};
    // Points into the scene loaded by the constructor, so it must not be used once another scene
    // has replaced that one.
    Host* host = nullptr;
    std::vector<std::string> trace;
    std::uint64_t Frame() const { return backend.engine().FrameCount(); }
};
}  // namespace

TEST_F(RoutineTest, FirstStepRunsAtOnceAndSecondsWaitResumesOnTheFirstFrameAfterTheSpan) {
    std::uint64_t resumedAt = 0;
    // A coroutine lambda reaches its captures through the lambda object, not through copies in its
    // own frame. The lambda is therefore kept in a named variable that outlives the routine's
    // steps.
    auto routine = [&]() -> Routine {
        trace.push_back("started");
        co_await Seconds(0.05);
        resumedAt = Frame();
    };
    std::uint64_t startFrame = Frame();
    host->StartRoutine(routine());
    EXPECT_EQ(trace, std::vector<std::string>{"started"});
    // Two frames more than the wait needs, so a late resumption would show as a wrong number
    // rather than as none.
    backend.Frames(5);
    EXPECT_EQ(resumedAt, startFrame + 3) << "3 frames of 1/60 s make 0.05 s";
}

// Steps on a cadence keep to its period of game time: frames longer than the period take every
// step that fell due, frames shorter wait for the next; a period of 0 steps once a frame.
TEST_F(RoutineTest, ACadenceTakesEveryStepDueInAFrame) {
    struct Case {
        double period;
        std::vector<int> stepsAfterFrames;  // steps taken after each of 4 frames of 1/60 s
    };
    const std::vector<Case> cases = {
        {0.05, {1, 1, 2, 2}},     // one step at once, the next due at 0.05 s (the third frame)
        {0.01, {2, 4, 6, 7}},     // each frame takes the one or two due in it
        {0, {2, 3, 4, 5}},        // one a frame
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.period);
        int steps = 0;
        auto routine = [&]() -> Routine {
            // Made once, outside the loop, so that its schedule carries on from step to step.
            Cadence cadence(c.period);
            for (;;) {
                ++steps;
                co_await cadence.Next();
            }
        };
        RoutineHandle running = host->StartRoutine(routine());
        EXPECT_EQ(steps, 1) << "the first step is taken at once";
        std::vector<int> seen;
        for (int i = 0; i < 4; ++i) {
            backend.Frame();
            seen.push_back(steps);
        }
        EXPECT_EQ(seen, c.stepsAfterFrames);
        // `steps` and the lambda end with this turn of the loop, so a routine left running would
        // write to a variable that is gone.
        host->StopRoutine(running);
    }
}

TEST_F(RoutineTest, ZeroSecondsAndUntilWaitAtLeastOneFrame) {
    bool flag = true;
    std::vector<std::uint64_t> steps;
    auto routine = [&]() -> Routine {
        co_await Seconds(0);
        steps.push_back(Frame());
        co_await Until([&] { return flag; });
        steps.push_back(Frame());
        // The routine lowers the flag itself, so the next Until finds it false in the third frame
        // and goes on waiting.
        flag = false;
        co_await Until([&] { return flag; });
        steps.push_back(Frame());
    };
    std::uint64_t start = Frame();
    host->StartRoutine(routine());
    backend.Frames(3);
    flag = true;
    backend.Frame();
    // Seconds(0) takes the first frame, and Until the second, although its flag was already true.
    // The third frame finds the flag down, and the fourth finds it raised again.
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
    // child(2) is begun in frame 0 and waits for two frames, so it ends in frame 2. Its caller
    // goes on in that same frame, not in frame 3.
    EXPECT_EQ(trace, (std::vector<std::string>{"child done at 0", "after instant child at 0", "child done at 2",
                                               "after child at 2"}));
    EXPECT_EQ(backend.engine().Routines().Count(), 0u) << "no routine frame is left behind";
}

TEST_F(RoutineTest, StoppingOneOrAllAndFinishedWait) {
    // The name is taken by value: a parameter is kept in the coroutine's own frame, so it lasts as
    // long as the routine does.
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
    // The first frame steps a and b; a is stopped before the second, which steps b alone.
    EXPECT_EQ(trace, (std::vector<std::string>{"a", "b", "b"}));
    host->StopAllRoutines();
    backend.Frame();
    // Still the three entries from before, so b took no step after StopAllRoutines.
    EXPECT_EQ(trace.size(), 3u);
    EXPECT_EQ(backend.engine().Routines().Count(), 0u);
}

TEST_F(RoutineTest, ARoutineMayStopItselfAndEndsAtItsNextSuspension) {
    RoutineHandle self;
    auto routine = [&]() -> Routine {
        // `self` is assigned when StartRoutine returns, which is after the first step has run.
        // Without this wait the routine would stop an empty handle.
        co_await NextFrame{};
        // The routine is running at this point, so its frame cannot be freed yet; the stop takes
        // hold at the next co_await.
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
    // The one step comes from the frame before the reload; the three frames after it add none.
    EXPECT_EQ(steps, 1);
    EXPECT_EQ(backend.engine().Routines().Count(), 0u);
}

namespace {
// Starts a 0.05 s wait from its OnFrame, as game code does when it reacts to input.
class StartsFromFrame : public Component {
public:
    std::uint64_t startedAt = 0, resumedAt = 0;
    void OnFrame() override {
        // Zero means that no wait has begun. Once a frame number is noted, later frames do not
        // begin a second wait.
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
    // The wait begins in OnFrame, ahead of the routines' step of the same frame. If that step
    // counted the frame's 1/60 s, the wait would end one frame early.
    EXPECT_EQ(probe->resumedAt, probe->startedAt + 3) << "0.05 s is three frames, not two";
}

// ---- Structured lifetimes: stops reach children, failures reach callers, closing steps run ----
namespace {
// Lives in a routine's frame: the count shows frames left behind.
struct Counted {
    static inline int live = 0;
    Counted() { ++live; }
    // An implicit copy would not raise the count, yet its destructor would lower it, so copying is
    // ruled out.
    Counted(const Counted&) = delete;
    ~Counted() { --live; }
};

// Sits on an object of its own, so a test can destroy a routine's owner and leave the host alone.
class Owner : public Component {};

class RoutineLifetimeTest : public RoutineTest {
protected:
    void SetUp() override { Counted::live = 0; }
    // Runs before the fixture and its backend are destroyed, so a test must have ended its
    // routines by itself: the backend's own clearing up comes too late to hide one.
    void TearDown() override { EXPECT_EQ(Counted::live, 0) << "a routine frame was left behind"; }
    Routine Forever(std::string name) {
        Counted counted;
        // Declared after `counted`, so it is destroyed first: the closing step runs while the rest
        // of the frame is still there.
        Finally closing([this, name] { trace.push_back(name + " closed"); });
        while (true) co_await NextFrame{};
    }
};
}  // namespace

TEST_F(RoutineLifetimeTest, AStopAskedForByTheChildsFirstStepEndsTheCallerAtThatAwait) {
    Scene& scene = *backend.engine().Scenes().Active();
    SceneObject& ownerObject = scene.CreateObject("owner");
    Owner& owner = ownerObject.Add<Owner>();
    auto destroysItsOwner = [&]() -> Routine {
        Counted counted;
        // Stops the routines of the owner, among them the caller, which is in the middle of its
        // co_await on this very child.
        scene.Destroy(ownerObject);  // ends in its first step
        co_return;
    };
    auto caller = [&]() -> Routine {
        Counted counted;
        // The child ends without suspending, so nothing would hold the caller here but the stop
        // asked for meanwhile. The await has to notice it and not go straight on.
        co_await destroysItsOwner();
        trace.push_back("went past the await");
        co_await NextFrame{};
    };
    owner.StartRoutine(caller());
    backend.Frames(2);
    EXPECT_TRUE(trace.empty());
    EXPECT_EQ(backend.engine().Routines().Count(), 0u);
}

TEST_F(RoutineLifetimeTest, StoppingAParentStopsTheChildItWaitsForAndRunsBothClosingSteps) {
    auto parent = [&]() -> Routine {
        Counted counted;
        Finally closing([&] { trace.push_back("parent closed"); });
        co_await Forever("child");
    };
    RoutineHandle handle = host->StartRoutine(parent());
    backend.Frames(2);
    // The parent and the child it waits for count as two routines.
    EXPECT_EQ(backend.engine().Routines().Count(), 2u);
    host->StopRoutine(handle);
    // Checked with no frame in between: both closing steps have run by the time StopRoutine
    // returns.
    EXPECT_EQ(trace, (std::vector<std::string>{"child closed", "parent closed"})) << "the child unwinds first";
    EXPECT_EQ(backend.engine().Routines().Count(), 0u);
}

TEST_F(RoutineLifetimeTest, AChildsFailureIsThrownOutOfTheParentsAwait) {
    // The two cases take different paths: at once, the failure comes while the parent is still
    // starting the child; otherwise it comes a frame later, when the parent is already suspended.
    auto failing = [&](bool atOnce) -> Routine {
        Counted counted;
        if (!atOnce) co_await NextFrame{};
        throw std::runtime_error("no board");
    };
    auto parent = [&](bool atOnce) -> Routine {
        Counted counted;
        try {
            co_await failing(atOnce);
            trace.push_back("resumed as if it had succeeded");
        } catch (const std::runtime_error& e) {
            trace.push_back(std::string("caught ") + e.what());
        }
    };
    for (bool atOnce : {true, false}) {
        trace.clear();
        host->StartRoutine(parent(atOnce));
        backend.Frames(2);
        EXPECT_EQ(trace, std::vector<std::string>{"caught no board"}) << (atOnce ? "in its first step" : "later");
    }
    EXPECT_EQ(backend.engine().Routines().Count(), 0u);
}

TEST_F(RoutineLifetimeTest, ClosingStepsRunHoweverARoutineEnds) {
    auto finishing = [&]() -> Routine {
        Counted counted;
        Finally closing([&] { trace.push_back("finished closed"); });
        co_await NextFrame{};
    };
    auto failing = [&]() -> Routine {
        Counted counted;
        Finally closing([&] { trace.push_back("failed closed"); });
        co_await NextFrame{};
        // No routine awaits this one, so the failure has no caller to reach. It does not come out
        // of Frames either, and the other routines go on.
        throw std::runtime_error("boom");
    };
    host->StartRoutine(finishing());
    host->StartRoutine(failing());
    host->StartRoutine(Forever("stopped"));
    host->StartRoutine(Forever("deactivated"));
    backend.Frames(2);
    RoutineHandle stopped = host->StartRoutine(Forever("stopped by handle"));
    host->StopRoutine(stopped);
    // Ends both routines still running, the one named "stopped" as well as "deactivated", and
    // their closing steps run in the order in which they were started.
    host->Object().SetActive(false);
    EXPECT_EQ(trace, (std::vector<std::string>{"finished closed", "failed closed", "stopped by handle closed",
                                               "stopped closed", "deactivated closed"}));
}

// A routine asked to stop before it reaches a co_await on a child goes no further: the child
// is never started, so none of its steps runs, and its frame is freed with the caller's.
TEST_F(RoutineLifetimeTest, ARoutineStoppedBeforeItAwaitsAChildNeverStartsTheChild) {
    RoutineHandle self;
    auto child = [&]() -> Routine {
        Counted counted;
        trace.push_back("the child's first step ran");
        co_await NextFrame{};
    };
    auto caller = [&]() -> Routine {
        Counted counted;
        // Gives StartRoutine time to return and fill `self` before it is used.
        co_await NextFrame{};
        host->StopRoutine(self);
        // The child has no handle of its own to be stopped by; it is the caller's stop that keeps
        // its first step from running.
        co_await child();
        trace.push_back("went past the await");
    };
    self = host->StartRoutine(caller());
    backend.Frames(3);
    EXPECT_TRUE(trace.empty());
    EXPECT_EQ(backend.engine().Routines().Count(), 0u);
}

// A cadence's step whose time has come goes on without suspending; a routine asked to stop
// before it still goes no further than that co_await.
TEST_F(RoutineLifetimeTest, ARoutineStoppedBeforeACadenceStepThatHasComeGoesNoFurther) {
    RoutineHandle self;
    auto routine = [&]() -> Routine {
        Counted counted;
        Cadence cadence(0.001);  // a frame of 1/60 s holds many steps
        // Suspends until the first frame, by which time `self` is set.
        co_await cadence.Next();
        host->StopRoutine(self);
        // After one frame of about 0.0167 s the step due at 0.002 s has long come, so this await
        // has no reason to suspend. The stop must be checked even so, or the routine would run on.
        co_await cadence.Next();
        trace.push_back("went past the await");
    };
    self = host->StartRoutine(routine());
    backend.Frames(3);
    EXPECT_TRUE(trace.empty());
    EXPECT_EQ(backend.engine().Routines().Count(), 0u);
}
