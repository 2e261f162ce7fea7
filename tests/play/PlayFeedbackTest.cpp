// What the player reads as a move is credited, and the warning of the last seconds, in the
// real Game scene.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "board/BoardManager.h"
#include "board/MoveFinder.h"
#include "board/Tile.h"
#include "play/GUIManager.h"
#include "play/PlayFeedback.h"
#include "persistence/SaveData.h"
#include "scenes/ShellTestWorld.h"
#include "support/BoardText.h"

namespace {
// The texts rising on the feedback layer now.
std::multiset<std::string> Rising(ShellTestWorld& world) {
    std::multiset<std::string> texts;
    for (SceneObject* child : world.Object("Feedback").Children())
        if (child->IsActiveSelf()) texts.insert(child->Find<TextLabel>()->text);
    return texts;
}
}  // namespace

TEST(PlayFeedback, EachCreditedColumnShowsItsPointsAndThePassItsBonusTime) {
    ShellTestWorld world;
    world.Launch(kGameScene);
    world.backend.RunFor(1.5);  // past the fade-in
    std::vector<int> points;
    std::int32_t bonus = 0;
    BoardManager::onColumnCredited = [&](const BoardManager::ColumnCredit& c) {
        points.push_back(c.points);
        bonus += GUIManager::Instance()->LastBonus();
    };
    BoardManager& board = *BoardManager::Instance();
    auto swaps = LineMakingSwaps(boardtext::Kinds(board));
    ASSERT_FALSE(swaps.empty());
    const Swap s = swaps.front();
    Vec2 from = world.backend.ScreenPointOfWorldObject(board.TileAt(s.x, s.y)->Object());
    world.backend.PointerDown(from);
    // A frame after the press and another after the drag let the game see them as separate steps.
    // The drag covers 0.6 of a tile towards the neighbour, so dx 1, dy 0 moves 0.6 tile sizes
    // along x.
    world.backend.Frame();
    world.backend.PointerMove(from + Vec2{static_cast<float>(s.dx), static_cast<float>(s.dy)} * (0.6f * BoardManager::TileSize()));
    world.backend.Frame();
    world.backend.PointerUp(world.backend.engine().PointerPosition());
    // Until the first pass's columns are all credited.
    std::multiset<std::string> seen;
    // The points.empty() test keeps the loop going until a first column is credited, even while
    // IsMatching is still clear after the drag; 60 frames are the limit. Texts are gathered on
    // each frame because one may be gone before the loop ends.
    for (int frame = 0; frame < 60 && (BoardManager::IsMatching || points.empty()); ++frame) {
        world.backend.Frame();
        for (const std::string& text : Rising(world)) seen.insert(text);
    }
    // The callback is class-wide and holds references to points and bonus on this stack, so it is
    // taken off before they go.
    BoardManager::onColumnCredited = nullptr;
    ASSERT_FALSE(points.empty());
    for (int p : points) EXPECT_TRUE(seen.contains("+" + std::to_string(p))) << p;
    EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [](const std::string& t) { return t.ends_with(" s"); }))
        << "the bonus time shows beside the bar";
    EXPECT_GT(bonus, 0);
}

TEST(PlayFeedback, TheLastTenSecondsShowTheSecondsAndTickEachOneWhileSoundIsOn) {
    for (bool sound : {true, false}) {
        SCOPED_TRACE(sound ? "sound on" : "sound off");
        ShellTestWorld world;
        world.Launch(kGameScene);
        SaveData::SFXOnOff = sound ? "ON" : "OFF";
        SaveData::SaveOption();
        auto remain = [] { return GUIManager::Instance()->RemainMilliSecond(); };
        // Rounds up to whole seconds: 9500 ms gives 10499 / 1000 = 10, 9000 gives 9, and 0 gives
        // 0.
        auto secondsLeft = [&] { return std::to_string((remain() + 999) / 1000); };
        ASSERT_TRUE(world.backend.RunUntil([&] { return remain() <= 10500; }, 70));
        EXPECT_FALSE(world.Shown("WarningSeconds"));
        ASSERT_TRUE(world.backend.RunUntil([&] { return remain() <= 9500; }, 2));
        ASSERT_TRUE(world.Shown("WarningSeconds"));
        EXPECT_EQ(world.Text("WarningSeconds"), secondsLeft());
        // Ticks before this point are left out of the count. In 3 s the clock goes from about 9500
        // to 6500 ms and the number changes at 9000, 8000 and 7000, which makes three ticks.
        // Starting half-way between two seconds keeps a frame more or less from changing that.
        const std::size_t ticks = world.backend.audio.CountOf("tick");
        world.backend.RunFor(3);
        EXPECT_EQ(world.Text("WarningSeconds"), secondsLeft());
        EXPECT_EQ(world.backend.audio.CountOf("tick") - ticks, sound ? 3u : 0u);
        // About 6.5 s are left here, so 8 s run past the time-out.
        world.backend.RunFor(8);
        EXPECT_FALSE(world.Shown("WarningSeconds")) << "gone with the clock";
    }
    SaveData::SFXOnOff = "ON";  // as every other test expects to find it
}
