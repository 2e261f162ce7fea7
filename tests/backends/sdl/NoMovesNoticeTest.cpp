// The Game scene's own notice when no swap can make a line: shown over the board, inside the
// window, pointing at the shuffle control by the count in hand; gone once a shuffle deals a
// board with moves.
#include <gtest/gtest.h>

#include "backends/sdl/SdlWorld.h"
#include "board/BoardManager.h"
#include "board/MoveFinder.h"
#include "board/MoveHint.h"
#include "engine/Scene.h"
#include "engine/ui/LayoutRect.h"
#include "engine/ui/TextLabel.h"
#include "support/BoardText.h"

namespace {
// No line stands on it and no swap makes one.
const std::vector<std::string> kStuck = {
    "CCDDCCDD", "CCBBCCBB", "AABBAABB", "AAFFAAFF", "EEFFEEFF", "EEDDEEDD", "CCDDCCDD", "CCBBCCBB", "AABBAABB",
};
}  // namespace

TEST(NoMovesNotice, AStuckBoardSaysSoInsideTheWindowUntilAShuffle) {
    SdlWorld world(kGameScene);
    world.Frames(90);
    BoardManager& board = *BoardManager::Instance();
    Scene& scene = *world.engine().Scenes().Active();
    SceneObject* notice = scene.FindObject("NoMovesNotice");
    ASSERT_NE(notice, nullptr);
    EXPECT_FALSE(notice->IsActive());

    boardtext::Set(board, kStuck);
    ASSERT_TRUE(LineMakingSwaps(boardtext::Kinds(board)).empty());
    world.Frames(2);
    ASSERT_TRUE(notice->IsActive());
    EXPECT_EQ(scene.FindObject("NoMovesText")->Find<TextLabel>()->text, MoveHint::NoMovesText(5)) << "five Mix in hand";
    const WindowRect r = world.WindowRectOfCanvas(notice->WorldPosition().XY(), notice->Find<LayoutRect>()->size);
    EXPECT_GE(r.left, 0.0f);
    EXPECT_GE(r.top, 0.0f);
    EXPECT_LE(r.right, 540.0f);
    EXPECT_LE(r.bottom, 960.0f);

    // The shuffle the notice points at deals a board with moves, and the notice goes.
    SceneObject* shuffle = scene.FindObject("ShuffleButton");
    ASSERT_NE(shuffle, nullptr);
    Vec2 at = world.backend->WindowPointOfCanvas(shuffle->WorldPosition().XY());
    world.MouseButton(SDL_MOUSEBUTTONDOWN, at);
    world.Frames(1);
    world.MouseButton(SDL_MOUSEBUTTONUP, at);
    world.Frames(30);
    ASSERT_FALSE(LineMakingSwaps(boardtext::Kinds(board)).empty());
    EXPECT_FALSE(notice->IsActive());
}
