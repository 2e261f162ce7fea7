#include "scenes/MenuScene.h"

#include "engine/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/UiImage.h"
#include "hearts_items/HeartRechargeManager.h"
#include "hearts_items/ItemManager.h"
#include "scenes/GameScene.h"
#include "scenes/ShellParts.h"
#include "services/DailyDealControl.h"
#include "services/GPGSManager.h"
#include "services/GamesService.h"
#include "shell/GUISizePingPong.h"
#include "shell/GameManager.h"

using namespace shellparts;

namespace {
HeartRechargeManager& BuildHearts(Scene& scene, SceneObject& canvas) {
    SceneObject& node = scene.CreateObject("Hearts", &canvas);
    node.localPosition = {0, 80, 0};
    BuildImage(scene, "HeartIcon", node, {-140, 0, 0}, {100, 100}, "heart");
    BuildLabel(scene, "HeartCount", node, {-40, 0, 0}, "", 72);
    BuildLabel(scene, "HeartTimer", node, {140, 0, 0}, "", 56);
    BuildLabel(scene, "NoHeartNotice", node, {0, -90, 0}, "", 44);
    node.FindChild("NoHeartNotice")->SetActive(false);

    auto& hearts = node.Add<HeartRechargeManager>();
    hearts.heartAmountLabel = node.FindChild("HeartCount")->Find<TextLabel>();
    hearts.heartRechargeTimer = node.FindChild("HeartTimer")->Find<TextLabel>();
    hearts.noHeartNotice = node.FindChild("NoHeartNotice")->Find<TextLabel>();
    hearts.heartIcon = node.FindChild("HeartIcon")->Find<UiImage>();
    return hearts;
}
// The day's deal, one heart as usual.
void BuildDaily(Scene& scene, SceneObject& canvas, HeartRechargeManager& hearts, GameManager& shell) {
    AnimatedButton& daily = BuildButton(scene, "DailyButton", canvas, {230, -160, 0}, {400, 170}, "button_daily");
    auto& caption = daily.Object().Add<TextLabel>();
    caption.text = "Daily";
    caption.fontSize = 72;
    daily.onClick.Add([&hearts, &shell] {
        hearts.UseHeart([&shell] {
            games::ChooseBoard(games::kDailyBoard);
            shell.PlayGame();
        });
    });
    // Under the pair, where the notice of no hearts is not.
    BuildLabel(scene, "DailyNote", canvas, {230, -265, 0}, "", 36);
    auto& control = daily.Object().Add<DailyDealControl>();
    control.button = &daily;
    control.face = daily.Object().Find<UiImage>();
    control.caption = &caption;
    control.note = canvas.FindChild("DailyNote")->Find<TextLabel>();
}
}  // namespace

void BuildMenuScene(Scene& scene) {
    SceneObject& canvas = BuildCanvas(scene);
    GameManager& shell = BuildManagers(scene);

    BuildLabel(scene, "Title", canvas, {0, 620, 0}, "Match 3", 128);
    BuildLogos(scene, canvas, shell, {0, 380, 0});
    HeartRechargeManager& hearts = BuildHearts(scene, canvas);

    // A game costs a heart; with none left the notice says when the next one comes. Play and
    // Daily side by side, apart by more than their pulse ever takes them.
    AnimatedButton& play = BuildButton(scene, "PlayButton", canvas, {-230, -160, 0}, {400, 170}, "button_play");
    hearts.playPulse = &play.Object().Add<GUISizePingPong>();
    // Its picture pulses; where a thumb finds it does not.
    play.steadyHitArea = true;
    play.onClick.Add([&hearts, &shell] {
        hearts.UseHeart([&shell] {
            games::ChooseBoard(games::kMainBoard);
            shell.PlayGame();
        });
    });
    BuildDaily(scene, canvas, hearts, shell);

    // Far enough from the play button above and the switches below that each keeps a
    // thumb's target of its own (kThumbTarget).
    ItemManager& item = BuildItemNode(scene, canvas, shell, {0, -380, 0});
    AnimatedButton& more = BuildButton(scene, "GetItemsButton", *shell.mixItemManager, {150, 0, 0}, {90, 90}, "button_plus");
    more.onClick.Add([&item] { item.ShowPopup(); });

    BuildSwitches(scene, canvas, shell, {0, -820, 0});
    BuildLeaderboardButton(scene, canvas, shell, {-420, -780, 0});
    // The shell hides its ranking button at every start; the Menu's own control, in the same
    // place, is how players reach the leaderboard.
    AnimatedButton& board = BuildButton(scene, "MenuLeaderboardButton", canvas, {-420, -780, 0}, {140, 140}, "button_leaderboard");
    board.onClick.Add([] { GPGSManager::Instance()->ShowBoard(); });
    AnimatedButton& moreApps = BuildButton(scene, "MoreAppsButton", canvas, {420, -780, 0}, {140, 140}, "button_more_apps");
    moreApps.onClick.Add([&shell] { shell.OnMoreAppButtonPressed(); });
    AnimatedButton& exit = BuildButton(scene, "ExitButton", canvas, {540, 860, 0}, {110, 110}, "button_exit");
    exit.onClick.Add([&shell] { shell.ExitGame(); });

    BuildItemPopup(scene, canvas, item);
    BuildFader(scene, canvas, shell);
    // On a screen wider than tall, two columns: the title, logos and hearts on the left, with
    // the leaderboard and more apps under them; the play buttons and the item on the right,
    // with the switches under them; exit in the upper corner. The two rows of round buttons
    // end both columns at one height, well above the banner's band, which lies alone under
    // the whole layout as it does on a tall screen (in the lower corners, beside it, they read
    // as a row the banner belongs to).
    constexpr float kLowRowY = -430;
    FinishCanvas(canvas, {{"Title", {-500, 400, 0}},
                          {"LiteLogo", {-500, 170, 0}},
                          {"RLogo", {-500, 170, 0}},
                          {"Hearts", {-500, -80, 0}},
                          {"LeaderboardButton", {-650, kLowRowY, 0}},
                          {"MenuLeaderboardButton", {-650, kLowRowY, 0}},
                          {"MoreAppsButton", {-350, kLowRowY, 0}},
                          {"PlayButton", {290, 290, 0}},
                          {"DailyButton", {730, 290, 0}},
                          {"DailyNote", {730, 185, 0}},
                          {"MixItem", {500, 20, 0}},
                          // The shell puts the two 150 either side and 250 above this.
                          {"Switches", {500, kLowRowY - 250, 0}},
                          {"ExitButton", {880, 570, 0}}});
}
