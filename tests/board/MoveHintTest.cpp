// Help when stuck: a pulsing pair after 5 s without a press at rest, gone with the next press;
// a board without a line-making swap says so. Neither changes the board.
#include <gtest/gtest.h>

#include <algorithm>

#include "board/BoardGame.h"
#include "board/MoveHint.h"
#include "board/SmallBoards.h"
#include "hearts_items/ItemManager.h"

namespace {
using smallboards::kTwoLines;

// No line stands and no swap makes one.
const std::vector<std::string> kStuck = {
    "CDEEF",
    "CBABD",
    "EBFAC",
    "EAFEE",
    "BDBDE",
};

MoveHint* Hint(BoardGame& game) { return game.board->Object().Find<MoveHint>(); }
float ScaleAt(BoardGame& game, int x, int y) { return game.TileAt(x, y)->Render()->drawScale; }

// The notice the Game scene shows, stood in by a label of the test's own.
TextLabel& AttachNotice(BoardGame& game) {
    SceneObject& notice = game.backend.engine().Scenes().Active()->CreateObject("Notice");
    auto& text = notice.Add<TextLabel>();
    notice.SetActive(false);
    Hint(game)->notice = &notice;
    Hint(game)->noticeText = &text;
    return text;
}
}  // namespace

TEST(MoveHint, APairPulsesAfterFiveQuietSecondsAtRestUntilTheNextPress) {
    BoardGame game(5, 5);
    boardtext::Set(*game.board, kTwoLines);
    game.backend.RunFor(MoveHint::QUIET_SECONDS - 0.1);
    EXPECT_EQ(Hint(game)->Hinted(), nullptr);

    game.backend.RunFor(0.1 + MoveHint::PULSE_SECONDS / 2);
    const Swap* hinted = Hint(game)->Hinted();
    ASSERT_NE(hinted, nullptr);
    const Swap swap = *hinted;
    auto swaps = LineMakingSwaps(boardtext::Kinds(*game.board));
    EXPECT_TRUE(std::any_of(swaps.begin(), swaps.end(), [&](const Swap& s) {
        return s.x == swap.x && s.y == swap.y && s.dx == swap.dx && s.dy == swap.dy;
    })) << "the hinted swap makes a line";
    EXPECT_GT(ScaleAt(game, swap.x, swap.y), 1.0f);
    EXPECT_GT(ScaleAt(game, swap.x + swap.dx, swap.y + swap.dy), 1.0f);
    EXPECT_EQ(boardtext::Read(*game.board), kTwoLines) << "a hint moves nothing";

    // A press on a tile that is not part of the pair (and is released without a drag).
    game.Press(4, 4);
    game.Release();
    EXPECT_EQ(Hint(game)->Hinted(), nullptr);
    EXPECT_EQ(ScaleAt(game, swap.x, swap.y), 1.0f);
    EXPECT_EQ(ScaleAt(game, swap.x + swap.dx, swap.y + swap.dy), 1.0f);
    // And the quiet is counted again from that press.
    game.backend.RunFor(MoveHint::QUIET_SECONDS - 0.1);
    EXPECT_EQ(Hint(game)->Hinted(), nullptr);
}

TEST(MoveHint, NoHintWhileTheGameIsNotRunning) {
    BoardGame game(5, 5);
    boardtext::Set(*game.board, kTwoLines);
    GameManager::Instance()->iPlayState = GameManager::PAUSE_STATE;
    game.backend.RunFor(MoveHint::QUIET_SECONDS + 1);
    EXPECT_EQ(Hint(game)->Hinted(), nullptr);
}

TEST(MoveHint, ABoardWithoutALineMakingSwapSaysSoAndPointsAtTheShuffle) {
    BoardGame game(5, 5);
    TextLabel& text = AttachNotice(game);
    boardtext::Set(*game.board, kStuck);
    ASSERT_TRUE(LineMakingSwaps(boardtext::Kinds(*game.board)).empty());
    game.backend.Frame();
    ASSERT_TRUE(text.Object().IsActiveSelf());
    EXPECT_EQ(text.text, MoveHint::NoMovesText(0)) << "no item on this board: none in hand";
    EXPECT_NE(text.text.find("No moves left"), std::string::npos);
    game.backend.RunFor(MoveHint::QUIET_SECONDS + 1);
    EXPECT_EQ(Hint(game)->Hinted(), nullptr);

    // A new deal with moves: the notice goes.
    boardtext::Set(*game.board, kTwoLines);
    game.backend.Frame();
    EXPECT_FALSE(text.Object().IsActiveSelf());
}
