// What the player sees of the head-up display, read from the drawing the screen is painted
// from: the timer bar's shine, the last seconds' number, the item's count.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "backends/shared/Art.h"
#include "backends/shared/DrawList.h"
#include "backends/shared/Picture.h"
#include "play/GUIManager.h"
#include "scenes/ShellTestWorld.h"

namespace {
// The last op drawing a picture of this name (a light text's shadow comes before it), and
// where it stands in the list.
std::optional<std::size_t> Find(ShellTestWorld& world, const DrawList& list, const std::string& name) {
    std::optional<std::size_t> found;
    for (std::size_t i = 0; i < list.ops.size(); ++i)
        if (world.backend.DrawnName(list.ops[i].texture) == name) found = i;
    return found;
}

bool Inside(const PixelRect& in, const PixelRect& out) {
    return in.x >= out.x && in.y >= out.y && in.x + in.w <= out.x + out.w && in.y + in.h <= out.y + out.h;
}

// Share of a picture's pixels that are more than half opaque.
float Coverage(const std::string& sprite) {
    Picture picture(90, 90);
    ArtFor(sprite).paint(picture);
    std::vector<std::uint8_t> bytes = picture.Bytes();
    int opaque = 0;
    for (std::size_t i = 3; i < bytes.size(); i += 4) opaque += bytes[i] > 128;
    return static_cast<float>(opaque) / (90.0f * 90.0f);
}

std::int32_t Remain() { return GUIManager::Instance()->RemainMilliSecond(); }
}  // namespace

TEST(HudLooks, TheBarsShineLiesOverItsFilledPartOnlyAndIsGoneWithTheTime) {
    ShellTestWorld world;
    world.Launch(kGameScene);
    for (std::int32_t left : {45000, 12000, 3000}) {
        SCOPED_TRACE(left);
        ASSERT_TRUE(world.backend.RunUntil([&] { return Remain() <= left; }, 70));
        const DrawList& list = world.backend.Drawing();
        auto bar = Find(world, list, "sprite timer_bar"), shine = Find(world, list, "sprite timer_bar_effect");
        ASSERT_TRUE(bar && shine);
        const PixelRect filled = list.ops[*bar].Pixels(), over = list.ops[*shine].Pixels();
        EXPECT_EQ(over.x, filled.x) << "from the bar's left end";
        EXPECT_NEAR(over.x + over.w, filled.x + filled.w, 1) << "to the end of what is filled";
    }
    ASSERT_TRUE(world.backend.RunUntil([&] { return Remain() == 0; }, 10));
    world.backend.Frame();
    EXPECT_FALSE(Find(world, world.backend.Drawing(), "sprite timer_bar_effect")) << "no dash of shine in an empty bar";
}

TEST(HudLooks, TheLastSecondsAreOpaqueRedOnADarkBacking) {
    ShellTestWorld world;
    world.Launch(kGameScene);
    ASSERT_TRUE(world.backend.RunUntil([&] { return Remain() <= 8500; }, 70));
    const DrawList& list = world.backend.Drawing();
    auto text = Find(world, list, "text " + world.Text("WarningSeconds"));
    ASSERT_TRUE(text);
    const DrawOp& number = list.ops[*text];
    EXPECT_EQ(number.colour.a, 255);
    EXPECT_GT(number.colour.r, 200);
    EXPECT_LT(number.colour.g, 120);
    bool backed = false;
    for (std::size_t i = 0; i < *text; ++i) {
        const DrawOp& op = list.ops[i];
        const bool dark = op.colour.r < 80 && op.colour.g < 80 && op.colour.b < 80 && op.colour.a >= 200;
        backed = backed || (dark && Inside(number.Pixels(), op.Pixels()));
    }
    EXPECT_TRUE(backed) << "drawn on something dark and nearly opaque, whatever the tiles under it";
}

TEST(HudLooks, TheItemsCountReadsAsACountBesideTheShuffleButton) {
    ShellTestWorld world;
    world.Launch(kGameScene);
    const DrawList& list = world.backend.Drawing();
    auto times = Find(world, list, "text x");
    ASSERT_TRUE(times);
    const PixelRect x = list.ops[*times].Pixels();
    // The count's number is the next text on the "x"'s row, close after it.
    std::optional<PixelRect> next;
    std::string nextName;
    for (const DrawOp& op : list.ops) {
        const PixelRect r = op.Pixels();
        const std::string name = world.backend.DrawnName(op.texture);
        const bool sameRow = r.y < x.y + x.h && x.y < r.y + r.h;
        if (sameRow && r.x >= x.x + x.w && name.rfind("text ", 0) == 0 && (!next || r.x < next->x)) next = r, nextName = name;
    }
    ASSERT_TRUE(next);
    EXPECT_EQ(nextName, "text " + world.Text("ItemCount"));
    EXPECT_LT(next->x - (x.x + x.w), next->w) << "\"x\" just before the number";
    // The item's sign is bare; the shuffle button has a button's face.
    EXPECT_LT(Coverage("item_mix_icon"), Coverage("button_shuffle") * 0.5f);
}
