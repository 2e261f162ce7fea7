// The shuffle item in the real scenes: spending re-deals the board, none left opens the popup
// that holds the clock during a game, and the count is stored after every change.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "hearts_items/ItemManager.h"
#include "play/GUIManager.h"
#include "scenes/ShellTestWorld.h"

namespace {

// Each test gets its own world. The count has to be in the store under "Mix" before a scene is
// launched, since that is when the item picks it up.
class ShuffleItemTest : public ::testing::Test {
protected:
    // ASSERT_EQ returns from this helper only, so a test goes on after a failed start.
    void StartGameWith(int items) {
        Preferences::Active().SetInt("Mix", items);
        world.Launch(kGameScene);
        ASSERT_EQ(world.Shell().iPlayState, GameManager::PLAY_STATE);
    }
    // Looked up afresh on each call, because launching a scene replaces the item a test may have
    // held before.
    ItemManager& Item() { return *world.Object("MixItem").Find<ItemManager>(); }
    // Reads the board column by column as sprite pointers, so comparing two results compares cell
    // by cell in the same order.
    std::vector<const Sprite*> Kinds() {
        BoardManager& board = *BoardManager::Instance();
        std::vector<const Sprite*> kinds;
        for (int x = 0; x < board.xSize; ++x)
            for (int y = 0; y < board.ySize; ++y) kinds.push_back(board.KindAt(x, y));
        return kinds;
    }
    std::size_t Played(const char* clip) { return world.backend.audio.CountOf(clip); }
    int Stored() { return Preferences::Active().GetInt("Mix"); }
    int Remain() { return GUIManager::Instance()->RemainMilliSecond(); }

    ShellTestWorld world;
};

TEST_F(ShuffleItemTest, AFreshInstallHasFiveInBothScenes) {
    world.Launch(kMenuScene);
    EXPECT_EQ(world.Text("ItemCount"), "5");
    world.Launch(kGameScene);
    EXPECT_EQ(world.Text("ItemCount"), "5");
    EXPECT_EQ(Item().itemName, "Mix");
}

// The kinds are taken before the press. EXPECT_NE compares whole boards, so one changed cell is
// enough to pass.
TEST_F(ShuffleItemTest, ShufflingSpendsOneStoresItAndReDealsTheBoard) {
    StartGameWith(3);
    const std::vector<const Sprite*> before = Kinds();
    world.Press("ShuffleButton");
    EXPECT_EQ(world.Text("ItemCount"), "2");
    EXPECT_EQ(Stored(), 2);
    EXPECT_EQ(Played("use_item"), 1u);
    EXPECT_NE(Kinds(), before);
    EXPECT_FALSE(world.Shown("ItemPopup"));
}

TEST_F(ShuffleItemTest, WithNoneLeftThePopupHoldsTheClockUntilItCloses) {
    StartGameWith(0);
    // Sounds are checked as a difference from this count, so clicks played while the game started
    // don't matter.
    const std::size_t clicks = Played("button");
    const std::vector<const Sprite*> before = Kinds();
    world.Press("ShuffleButton");
    EXPECT_EQ(Played("button"), clicks + 2);  // the control, then the popup opening
    EXPECT_TRUE(world.Shown("ItemPopup"));
    EXPECT_TRUE(GameManager::bPopup);
    EXPECT_EQ(world.Shell().iPlayState, GameManager::SHOP_STATE);
    EXPECT_EQ(Stored(), 0);
    EXPECT_EQ(Kinds(), before);

    // Three seconds of frames must not take even a millisecond off the clock.
    const int held = Remain();
    world.backend.RunFor(3);
    EXPECT_EQ(Remain(), held);

    world.Press("PopupCloseButton");
    EXPECT_EQ(Played("button"), clicks + 3);
    EXPECT_FALSE(world.Shown("ItemPopup"));
    EXPECT_FALSE(GameManager::bPopup);
    EXPECT_FALSE(world.Shell().funcHidePopup);
    EXPECT_EQ(world.Shell().iPlayState, GameManager::PLAY_STATE);
    // The clock runs on from where it stood: only the frames since closing count.
    EXPECT_LE(held - Remain(), 200);
    // With 60000 ms held, the clock must show at least 59800 right after closing and less than
    // 59100 a second later.
    world.backend.RunFor(1);
    EXPECT_LT(Remain(), held - 900);
}

// Opening must not switch to SHOP_STATE here, and closing must not force PLAY_STATE, which would
// start play in the Menu.
TEST_F(ShuffleItemTest, APopupOpenedOutsideAGameLeavesThePlayStateAlone) {
    world.Launch(kMenuScene);
    world.Press("GetItemsButton");
    EXPECT_TRUE(world.Shown("ItemPopup"));
    EXPECT_EQ(world.Shell().iPlayState, GameManager::WAIT_STATE);
    world.Press("PopupCloseButton");
    EXPECT_FALSE(world.Shown("ItemPopup"));
    EXPECT_EQ(world.Shell().iPlayState, GameManager::WAIT_STATE);
}

TEST_F(ShuffleItemTest, ARewardAddsTwoWithItsSoundAndShowsWhatIsStored) {
    StartGameWith(0);
    Item().AddItem1_OK();
    EXPECT_EQ(Stored(), 2);
    EXPECT_EQ(world.Text("ItemCount"), "2");
    EXPECT_EQ(Played("buy_successed"), 1u);
    world.Press("ShuffleButton");
    EXPECT_EQ(Stored(), 1);
}

// From 1, the first use succeeds and leaves 0, the second returns false, and the reward then gives
// 2. Only the label's text stays behind.
TEST_F(ShuffleItemTest, WithoutALabelTheCountStillChangesAndIsStored) {
    StartGameWith(1);
    ItemManager& item = Item();
    item.itemAmountLabel = nullptr;
    EXPECT_TRUE(item.UseItem());
    EXPECT_FALSE(item.UseItem());  // none left: nothing changes
    EXPECT_EQ(Stored(), 0);
    item.TemporaryAddItem1();
    EXPECT_EQ(item.itemAmount, 2);
    EXPECT_EQ(Stored(), 2);
    EXPECT_EQ(world.Text("ItemCount"), "1");  // the label as it was last set
}

// The item still holds the 4 it read at launch, so quitting must write that over the 9.
TEST_F(ShuffleItemTest, QuitStoresTheCount) {
    StartGameWith(4);
    Preferences::Active().SetInt("Mix", 9);  // changed behind the item's back
    world.backend.Quit();
    world.backend.Frame();
    EXPECT_EQ(Stored(), 4);
}

}  // namespace

TEST_F(ShuffleItemTest, ThePopupSaysHowManyAreInHandAndFollowsAWatchedAd) {
    struct Case {
        int stored;
        const char* title;
    };
    // Each count is set while the previous pass's Menu is still open with its own count (2 after
    // the first pass). The title therefore also shows that leaving that Menu doesn't write the old
    // count over the new one.
    for (const Case& c : {Case{0, "No Mix left"}, Case{7, "Mix: 7 in hand"}, Case{1, "Mix: 1 in hand"}}) {
        SCOPED_TRACE(c.stored);
        Preferences::Active().SetInt("Mix", c.stored);
        world.Launch(kMenuScene);
        world.Press("GetItemsButton");
        ASSERT_TRUE(world.Shown("ItemPopup"));
        EXPECT_EQ(world.Text("PopupTitle"), c.title);
        EXPECT_EQ(world.Text("PopupText"), "Watch an ad for 2 more Mix");
        // The reward lands while the popup is open.
        Item().AddItem1_OK();
        // The open popup must follow the reward without being reopened: 0 becomes 2, 7 becomes 9,
        // 1 becomes 3. From zero the wording changes as well.
        EXPECT_EQ(world.Text("PopupTitle"), "Mix: " + std::to_string(c.stored + 2) + " in hand");
    }
}

// A count stored near the top of its range (by hand, or a long life of rewards) stays there.
TEST_F(ShuffleItemTest, ARewardNeverOverflowsTheCount) {
    // One below the top plus a reward of two would pass INT32_MAX by one, so the sum has to stop
    // there. The second reward starts from the top itself.
    StartGameWith(INT32_MAX - 1);
    Item().AddItem1_OK();
    EXPECT_EQ(Stored(), INT32_MAX);
    Item().AddItem1_OK();
    EXPECT_EQ(Stored(), INT32_MAX);
}
