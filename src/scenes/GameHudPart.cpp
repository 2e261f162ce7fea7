// The Game scene's head-up display, above the board: the best score, the timer bar with its
// overlay and centre marker, the score and the move counter, and the game-over panel.
#include <string>

#include "board/BoardManager.h"
#include "board/MoveHint.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/KeepLeftEdge.h"
#include "engine/ui/LayoutRect.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/UiImage.h"
#include "play/GUIManager.h"
#include "play/PlayFeedback.h"
#include "scenes/GameScene.h"
#include "scenes/ShellParts.h"
#include "shell/GameManager.h"

namespace {
// Just above the board (whose top edge is at 410), below the shell's logos, switches and item.
constexpr float TIMER_BAR_Y = 470;
constexpr float TIMER_BAR_WIDTH = 978;
constexpr float TIMER_BAR_HEIGHT = 44;

TextLabel& AddLabel(Scene& scene, SceneObject& parent, const std::string& name, Vec3 position, const std::string& text,
                    float fontSize) {
    SceneObject& object = scene.CreateObject(name, &parent);
    object.localPosition = position;
    object.Add<LayoutRect>().size = {400, fontSize * 1.25f};
    auto& label = object.Add<TextLabel>();
    label.text = text;
    label.fontSize = fontSize;
    return label;
}

UiImage& AddImage(Scene& scene, SceneObject& parent, const std::string& name, Vec3 position, Vec2 size,
                  const std::string& sprite) {
    SceneObject& object = scene.CreateObject(name, &parent);
    object.localPosition = position;
    object.Add<LayoutRect>().size = size;
    auto& image = object.Add<UiImage>();
    image.sprite = Sprite::Named(sprite);
    return image;
}

SceneObject& AddButton(Scene& scene, SceneObject& parent, const std::string& name, Vec3 position,
                       const std::string& sprite, const std::string& caption, void (GameManager::*action)()) {
    UiImage& image = AddImage(scene, parent, name, position, {320, 140}, sprite);
    SceneObject& object = image.Object();
    auto& label = object.Add<TextLabel>();
    label.text = caption;
    auto& button = object.Add<AnimatedButton>();
    button.onClick.Add([action] { (GameManager::Instance()->*action)(); });
    return object;
}

void BuildTimerBar(Scene& scene, SceneObject& hud, GUIManager& gui) {
    UiImage& frame = AddImage(scene, hud, "TimerBarFrame", {0, TIMER_BAR_Y, 0}, {TIMER_BAR_WIDTH + 22, TIMER_BAR_HEIGHT + 22},
             "timer_bar_frame");
    gui.imageTimerBar = AddImage(scene, hud, "TimerBar", {0, TIMER_BAR_Y, 0}, {TIMER_BAR_WIDTH, TIMER_BAR_HEIGHT}, "timer_bar");
    // The shine narrows with the time left, over the filled part only: never a dash of it
    // left in the empty middle.
    gui.imageTimerBarEffectRoot = AddImage(scene, gui.imageTimerBar->Object(), "TimerBarEffect", {0, 0, 0},
                                           {TIMER_BAR_WIDTH, TIMER_BAR_HEIGHT}, "timer_bar_effect");
    gui.imageTimerBarEffectRoot->Object().Add<KeepLeftEdge>();

    // The tile highlights fly to this marker; it shows only while they arrive.
    SceneObject& center = scene.CreateObject("TimerBarCenter", &hud);
    center.localPosition = {0, TIMER_BAR_Y, 0};
    center.Add<LayoutRect>().size = {60, 60};
    center.Add<UiImage>().sprite = Sprite::Named("timer_marker");
    center.SetActive(false);
    gui.imageTimerBarCenter = &center;

    // Points, combos and bonus time as they are credited, and the warning of the last seconds.
    SceneObject& layer = scene.CreateObject("Feedback", &hud);
    auto& feedback = layer.Add<PlayFeedback>();
    feedback.layer = &layer;
    SceneObject& combo = scene.CreateObject("ComboAnchor", &hud);
    combo.localPosition = {0, 250, 0};
    feedback.comboAnchor = &combo;
    // Above the bar's right end, wherever the bar stands.
    SceneObject& bonus = scene.CreateObject("BonusAnchor", &frame.Object());
    bonus.localPosition = {TIMER_BAR_WIDTH * 0.5f - 60, 48, 0};
    feedback.bonusAnchor = &bonus;
    feedback.barFrame = &frame;
    // Large over the top of the board, where the eye is: the warning's red on a dark backing
    // that keeps it readable over any tile.
    TextLabel& seconds = AddLabel(scene, hud, "WarningSeconds", {0, 250, 0}, "", 200);
    seconds.color = {1.0f, 0.35f, 0.3f, 1};
    seconds.Object().Find<LayoutRect>()->size = {300, 250};
    auto& backing = seconds.Object().Add<UiImage>();
    backing.sprite = Sprite::Named("panel_notice");
    backing.color = {0.1f, 0.06f, 0.25f, 0.85f};
    seconds.Object().SetActive(false);
    feedback.warningText = &seconds;
}

// Over the top of the board, pointing the player at the shuffle control (top left).
void BuildNoMovesNotice(Scene& scene, SceneObject& hud) {
    UiImage& panel = AddImage(scene, hud, "NoMovesNotice", {0, 330, 0}, {1100, 130}, "panel_notice");
    panel.color = {0.1f, 0.06f, 0.25f, 0.92f};
    SceneObject& notice = panel.Object();
    TextLabel& text = AddLabel(scene, notice, "NoMovesText", {0, 0, 0}, MoveHint::NoMovesText(1), 46);
    text.Object().Find<LayoutRect>()->size = {1060, 60};
    notice.SetActive(false);
    if (auto* hint = scene.FindActive<MoveHint>()) {
        hint->notice = &notice;
        hint->noticeText = &text;
    }
}

void BuildGameOverPanel(Scene& scene, SceneObject& hud, GUIManager& gui) {
    // Full screen and blocking, so that nothing behind it takes a press while it is up; larger
    // than the layout so that it also covers the margins of a window of another shape.
    UiImage& shade = AddImage(scene, hud, "GameOverPanel", {0, 0, 0}, shellparts::kFullScreen, "panel_shade");
    shade.color = {0, 0, 0, 0.6f};
    shade.blocksPointer = true;
    SceneObject& panel = shade.Object();
    gui.gameOverPanel = &panel;

    SceneObject& window = AddImage(scene, panel, "GameOverWindow", {0, 0, 0}, {960, 900}, "panel_gameover").Object();
    AddLabel(scene, window, "GameOverTitle", {0, 330, 0}, "Game Over", 96);
    gui.highScoreTxt = AddLabel(scene, window, "HighScoreCaption", {-180, 140, 0}, "Best:", 64);
    gui.highScore = AddLabel(scene, window, "HighScore", {200, 140, 0}, "0", 64);
    AddLabel(scene, window, "YourScoreCaption", {-180, 0, 0}, "Score:", 64);
    gui.yourScore = AddLabel(scene, window, "YourScore", {200, 0, 0}, "0", 64);
    AddButton(scene, window, "ReplayButton", {-200, -280, 0}, "button_replay", "Replay", &GameManager::ReplayAfterAD);
    AddButton(scene, window, "MenuButton", {200, -280, 0}, "button_menu", "Menu", &GameManager::ToMenuAfterAD);
    panel.SetActive(false);
}
}  // namespace

void BuildGameHud(Scene& scene, SceneObject& canvas) {
    SceneObject& hud = scene.CreateObject("HUD", &canvas);
    auto& gui = hud.Add<GUIManager>();

    BuildTimerBar(scene, hud, gui);
    AddLabel(scene, hud, "ScoreCaption", {-360, 650, 0}, "Score", 40);
    gui.scoreTxt = AddLabel(scene, hud, "Score", {-360, 580, 0}, "0", 72);
    gui.highScoreRecordTxt = AddLabel(scene, hud, "HighScoreRecord", {0, 590, 0}, "Best: 0", 44);
    AddLabel(scene, hud, "MoveCounterCaption", {360, 650, 0}, "Moves", 40);
    gui.moveCounterTxt = AddLabel(scene, hud, "MoveCounter", {360, 580, 0}, "5", 72);

    BuildNoMovesNotice(scene, hud);
    BuildGameOverPanel(scene, hud, gui);
}
