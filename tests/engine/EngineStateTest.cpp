// What one engine keeps (its objects' table, its colliders, its random stream) goes with it,
// and class-wide fields registered with their starting values come back to them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backends/headless/HeadlessBackend.h"
#include "engine/ClassWide.h"
#include "engine/Physics.h"
#include "engine/Random.h"
#include "engine/Scene.h"

namespace {
// Draws from the current engine's stream, so a backend must be alive. Eight numbers make an
// accidental match between two different streams very unlikely.
std::vector<int> Draws() {
    std::vector<int> draws;
    for (int i = 0; i < 8; ++i) draws.push_back(Random::Range(0, 1000));
    return draws;
}

SceneObject& MakeObjectWithCollider(HeadlessBackend& backend) {
    Scene& scene = *backend.engine().Scenes().Active();
    SceneObject& object = scene.CreateObject("box");
    object.Add<BoxCollider>().size = {2, 2};
    return object;
}
}  // namespace

TEST(EngineState, AReferenceKeptFromAnEarlierEngineReadsAbsentInTheNext) {
    Ref<SceneObject> kept;
    {
        // The block destroys the first engine before the second is built, while the reference
        // declared outside lives on.
        HeadlessBackend first;
        kept = &MakeObjectWithCollider(first);
        ASSERT_TRUE(kept);
    }
    HeadlessBackend second;
    SceneObject& sameSlot = MakeObjectWithCollider(second);  // the first slot of a new table
    EXPECT_FALSE(kept) << "it must not find the new engine's object";
    // Both boxes cover the origin, so a collider left over from the first engine could be found
    // here instead.
    EXPECT_EQ(Physics::ColliderAt({0, 0}), sameSlot.Find<BoxCollider>()) << "only this engine's collider";
}

TEST(EngineState, EachEngineStartsItsOwnRandomStreamFromTheSameSeed) {
    std::vector<int> first;
    {
        HeadlessBackend backend;
        first = Draws();
        // Seeding after the draws leaves the recorded numbers alone but would alter the next
        // engine's if the seed were shared.
        Random::Seed(99);
    }
    HeadlessBackend backend;
    EXPECT_EQ(Draws(), first) << "a seed set in an earlier run does not reach this one";
}

namespace {
struct Settings {
    static inline int volume = 7;
    static inline std::string name = "start";
};
// Initialised at namespace scope, so the fields are registered with 7 and "start" before a test
// changes them. Only the call matters, not the constant.
[[maybe_unused]] const bool kKept = ClassWide::Keep(Settings::volume, Settings::name);
}  // namespace

TEST(EngineState, ClassWideFieldsReturnToTheirStartingValues) {
    Settings::volume = 0;
    Settings::name = "changed";
    ClassWide::ResetAll();
    EXPECT_EQ(Settings::volume, 7);
    EXPECT_EQ(Settings::name, "start");
}
