// The order in which the engine calls components, and what a scene change destroys.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backends/headless/HeadlessBackend.h"
#include "engine/Scene.h"
#include "engine/SceneObject.h"
#include "support/LogCapture.h"

namespace {
// The handlers of all Recorders write to this one list, so the order between objects and between
// scenes can be compared as a whole. It outlives a test, so SetUp empties it.
std::vector<std::string> g_calls;

// Notes each handler as "tag.event". The tag is read when the handler runs, not when the component
// is added, so an entry shows which value the field held at that moment.
class Recorder : public Clonable<Recorder> {
public:
    std::string tag;
    void OnCreate() override { g_calls.push_back(tag + ".create"); }
    void OnEnabled() override { g_calls.push_back(tag + ".enable"); }
    void OnDisabled() override { g_calls.push_back(tag + ".disable"); }
    void OnSceneLoaded(const std::string& name) override { g_calls.push_back(tag + ".loaded:" + name); }
    void OnStart() override { g_calls.push_back(tag + ".start"); }
    // Only the first frame is noted: `frames++ < 1` holds for 0 and fails from 1 on, so a test may
    // run more frames without lengthening its expected list.
    void OnFrame() override {
        if (frames++ < 1) g_calls.push_back(tag + ".frame");
    }
    void OnDestroyed() override { g_calls.push_back(tag + ".destroyed"); }
    int frames = 0;
};

class LifecycleTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_calls.clear();
        backend.engine().Scenes().Register("A", [](Scene& scene) {
            auto& a = scene.CreateObject("a").Add<Recorder>();
            a.tag = "a";  // fields are set before the creation handler runs
            auto& b = scene.CreateObject("b").Add<Recorder>();
            b.tag = "b";
        });
        backend.engine().Scenes().Register("B", [](Scene& scene) { scene.CreateObject("c").Add<Recorder>().tag = "c"; });
    }
    HeadlessBackend backend;
};
}  // namespace

// LoadNow, called outside a frame, goes as far as the loaded handlers; start and frame entries
// come from the Frame call. Each phase passes over both objects before the next begins, so a
// handler may count on the earlier phases being done for its neighbours too.
TEST_F(LifecycleTest, SceneStartCreatesAllThenNotifiesThenStartsBeforeTheFirstFrame) {
    backend.engine().Scenes().LoadNow("A");
    backend.Frame();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a.create", "b.create", "a.enable", "b.enable", "a.loaded:A",
                                                 "b.loaded:A", "a.start", "b.start", "a.frame", "b.frame"}));
}

TEST_F(LifecycleTest, HeldBackLoadReplacesTheSceneOnlyOnceAllowedAndDestroysTheOld) {
    Engine& engine = backend.engine();
    engine.Scenes().LoadNow("A");
    backend.Frame();
    // Held as a Ref, not a plain pointer, because it is tested after its scene has gone.
    Ref<SceneObject> a = engine.Scenes().Active()->FindObject("a");
    ASSERT_TRUE(a);

    auto load = engine.Scenes().LoadAsync("B");
    backend.Frames(5);
    EXPECT_EQ(engine.Scenes().ActiveName(), "A");
    EXPECT_FALSE(load->IsDone());

    // Drops the entries of A's own creation and first frame, so that the list below holds the
    // change of scene alone.
    g_calls.clear();
    load->allowActivation = true;
    backend.Frame();
    EXPECT_TRUE(load->IsDone());
    EXPECT_EQ(engine.Scenes().ActiveName(), "B");
    EXPECT_FALSE(a) << "a reference into the old scene reads as absent";
    // The old scene's destroyed handlers all run before the new scene creates anything. No
    // "c.start" appears: the new components do not start in the frame that brings them in.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a.destroyed", "b.destroyed", "c.create", "c.enable", "c.loaded:B"}));
}

TEST_F(LifecycleTest, NewerLoadSupersedesAPendingOne) {
    Engine& engine = backend.engine();
    auto first = engine.Scenes().LoadAsync("A");
    auto second = engine.Scenes().LoadAsync("B");
    // The first load is marked as soon as the second is asked for, with no frame between.
    EXPECT_TRUE(first->IsSuperseded());
    second->allowActivation = true;
    backend.Frame();
    EXPECT_EQ(engine.Scenes().ActiveName(), "B");
    // A name that was never registered gives a null handle, so a caller must check it before
    // setting allowActivation.
    EXPECT_EQ(engine.Scenes().LoadAsync("Nowhere"), nullptr);
}

TEST_F(LifecycleTest, DeactivationDisablesAndStopsRoutinesReactivationEnables) {
    Engine& engine = backend.engine();
    engine.Scenes().LoadNow("A");
    backend.Frame();
    SceneObject* a = engine.Scenes().Active()->FindObject("a");
    auto* recorder = a->Find<Recorder>();
    auto forever = []() -> Routine {
        while (true) co_await NextFrame{};
    };
    recorder->StartRoutine(forever());
    EXPECT_EQ(engine.Routines().Count(), 1u);
    g_calls.clear();
    a->SetActive(false);
    // The routine is gone when SetActive returns; no frame has to pass.
    EXPECT_EQ(engine.Routines().Count(), 0u);
    a->SetActive(true);
    // Becoming active again brings only the enable entry: creation, loading and start are not
    // repeated.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a.disable", "a.enable"}));
}

TEST_F(LifecycleTest, CloneCopiesFieldsAndChildrenAndCreatesTheCopies) {
    Engine& engine = backend.engine();
    engine.Scenes().LoadNow("B");
    Scene& scene = *engine.Scenes().Active();
    SceneObject& original = scene.CreateTemplate("template");
    original.Add<Recorder>().tag = "t";
    original.localScale = {2, 3, 1};
    scene.CreateObject("child", &original).Add<Recorder>().tag = "tc";
    g_calls.clear();

    // Scene B's own Recorder is found, although the template's Recorder is in the same scene.
    EXPECT_EQ(scene.FindActive<Recorder>()->tag, "c") << "a template is not in play";
    SceneObject& copy = scene.Clone(original);
    EXPECT_EQ(copy.localScale, (Vec3{2, 3, 1}));
    ASSERT_EQ(copy.Children().size(), 1u);
    EXPECT_EQ(copy.Children()[0]->Find<Recorder>()->tag, "tc");
    EXPECT_TRUE(copy.IsActive());
    // A clone finishes one object before it goes to the next: the parent is created and enabled,
    // then its child. That differs from a scene load, which creates all first. The tags in the
    // create entries show that the fields were copied before the handlers ran.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"t.create", "t.enable", "tc.create", "tc.enable"}));
}

TEST_F(LifecycleTest, DestroyedObjectReadsAbsentAtOnceAndIsFreedAtTheEndOfTheFrame) {
    Engine& engine = backend.engine();
    engine.Scenes().LoadNow("A");
    Scene& scene = *engine.Scenes().Active();
    SceneObject* a = scene.FindObject("a");
    Ref<Recorder> component = a->Find<Recorder>();
    Ref<SceneObject> child = &scene.CreateObject("child", a);
    scene.Destroy(*a);
    // No frame has run since Destroy, so these checks cover the time in which the object is marked
    // but not yet freed.
    EXPECT_FALSE(component);
    EXPECT_FALSE(child) << "children go with their parent";
    EXPECT_EQ(scene.FindActive<Recorder>()->tag, "b");
    backend.Frame();
    EXPECT_EQ(scene.FindObject("a"), nullptr);
}

// ---- The tree changes only where the frame allows ----

TEST_F(LifecycleTest, MovingUnderAnInactiveParentDisablesAndStopsRoutinesMovingBackEnables) {
    Engine& engine = backend.engine();
    engine.Scenes().LoadNow("A");
    backend.Frame();
    Scene& scene = *engine.Scenes().Active();
    SceneObject* a = scene.FindObject("a");
    SceneObject* b = scene.FindObject("b");
    // Done before the list is cleared, so b's own disable entry stays out of the comparison.
    b->SetActive(false);
    auto forever = []() -> Routine {
        while (true) co_await NextFrame{};
    };
    a->Find<Recorder>()->StartRoutine(forever());
    g_calls.clear();
    // Nobody calls SetActive on a: it becomes inactive through its new parent alone, and active
    // again once it is back at the root.
    a->SetParent(b);
    EXPECT_FALSE(a->IsActive());
    EXPECT_EQ(engine.Routines().Count(), 0u) << "an inactive object runs no routine";
    a->SetParent(nullptr);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a.disable", "a.enable"}));
}

TEST_F(LifecycleTest, APlaceUnderItsOwnDescendantIsRefused) {
    LogCapture log;
    backend.engine().Scenes().LoadNow("A");
    Scene& scene = *backend.engine().Scenes().Active();
    SceneObject* a = scene.FindObject("a");
    SceneObject& child = scene.CreateObject("child", a);
    SceneObject& grandchild = scene.CreateObject("grandchild", &child);
    // Both moves must be refused, the first two levels down and the second onto itself. The text
    // counted below names "grandchild", so it matches the first refusal only.
    a->SetParent(&grandchild);
    a->SetParent(a);
    EXPECT_EQ(a->Parent(), nullptr);
    EXPECT_TRUE(grandchild.IsActive()) << "no cycle: the walk up ends";
    EXPECT_EQ(log.Count("\"a\" cannot be placed under itself or its own descendant \"grandchild\""), 1u);
}

namespace {
// Its destroyed handler grows the lists that destroying its object walks.
class GrowsWhenDestroyed : public Component {
public:
    // Eight additions, not one, make it likely that the list's storage has to move while the walk
    // over it is under way.
    void OnDestroyed() override {
        for (int i = 0; i < 8; ++i) Object().Add<Recorder>().tag = "late";
        Object().GetScene().CreateObject("late child", &Object());
    }
};

// Asks for another scene from its per-frame handler, as a menu button's routine might.
class LoadsFromItsFrame : public Component {
public:
    void OnFrame() override { Engine::Current().Scenes().LoadNow("B"); }
};
}  // namespace

TEST_F(LifecycleTest, DestroyedHandlersMayGrowTheTreeBeingDestroyed) {
    backend.engine().Scenes().LoadNow("A");
    Scene& scene = *backend.engine().Scenes().Active();
    SceneObject& object = scene.CreateObject("grower");
    object.Add<GrowsWhenDestroyed>();
    scene.CreateObject("child", &object).Add<GrowsWhenDestroyed>();
    // Runs the handlers of both growers, the object and its child. Each makes one "late child",
    // hence the two counted below.
    scene.Destroy(object);
    int lateChildren = 0;
    // The walk comes before the next frame, while the destroyed objects are still in the scene's
    // list.
    for (auto& o : scene.Objects()) {
        if (o->name != "late child") continue;
        ++lateChildren;
        EXPECT_TRUE(o->IsDestroyed()) << "a child made meanwhile goes too";
    }
    EXPECT_EQ(lateChildren, 2);
    backend.Frame();
    EXPECT_EQ(scene.FindObject("grower"), nullptr);
}

TEST_F(LifecycleTest, ASceneAskedForByAFrameHandlerReplacesTheSceneAtTheEndOfTheFrame) {
    Engine& engine = backend.engine();
    engine.Scenes().Register("Loader", [](Scene& scene) {
        // The loader is created before "after", so its frame handler asks for B while "after"
        // still has its turn to come.
        scene.CreateObject("loader").Add<LoadsFromItsFrame>();
        scene.CreateObject("after").Add<Recorder>().tag = "after";
    });
    engine.Scenes().LoadNow("Loader");
    g_calls.clear();
    backend.Frame();
    EXPECT_EQ(engine.Scenes().ActiveName(), "B");
    // Within a frame LoadNow is put off to the end: "after" starts, has its frame and is then
    // destroyed, and only then is B created.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"after.start", "after.frame", "after.destroyed", "c.create",
                                                 "c.enable", "c.loaded:B"}))
        << "the handlers after the loader still run on the old scene";
}
