/*
 * Builds the objects and components that the scenes share and leaves pointers to them in fields of
 * GameManager and ItemManager. BuildManagers comes first, since later builders wire into the shell
 * it returns, and BuildItemNode comes before BuildItemPopup, which fills the popup fields of that
 * item. FinishCanvas comes after the rest, as it reorders and places objects by name. Click
 * handlers capture the shell, an item or a component by reference, so these have to outlive the
 * buttons.
 */
#include "scenes/ShellParts.h"

#include "common/TouchTargets.h"
#include "engine/Audio.h"
#include "engine/Log.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/LayoutRect.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/UiImage.h"
#include "hearts_items/ItemManager.h"
#include "services/GPGSManager.h"
#include "services/MyAD.h"
#include "shell/CanvasManager.h"
#include "shell/GameManager.h"
#include "shell/SFXManager.h"
#include "shell/SpriteSwapper.h"
#include "shell/WideLayout.h"

namespace shellparts {
namespace {
// One source per clip, in the order of Clip.
const char* const kClipNames[] = {"select", "swap", "clear", "use_item", "button", "buy_successed", "fail", "success", "tick"};


// Makes one on/off button and leaves it in the shell field passed as slot. The press handler
// arrives as a pointer to member, so one lambda serves both switches. The button starts at the
// group's centre because the shell sets its final place.
void BuildSwitch(Scene& scene, const std::string& name, SceneObject& group, const std::string& picture,
                 Ref<Button>& slot, void (GameManager::*press)(), GameManager& shell) {
    AnimatedButton& button = BuildButton(scene, name, group, {}, {120, 120}, picture + "_on");
    auto& swapper = button.Object().Add<SpriteSwapper>();
    // Both pictures are named from one stem, so "button_music" needs button_music_on and
    // button_music_off.
    swapper.enabledSprite = Sprite::Named(picture + "_on");
    swapper.disabledSprite = Sprite::Named(picture + "_off");
    // The picture follows every press.
    button.onClick.Add([&shell, press, &swapper] {
        (shell.*press)();
        swapper.SwapSprite();
    });
    slot = &button;
}
}  // namespace

// Creates an object for each manager and returns the shell for the builders that follow. The
// looping music source sits beside GameManager, apart from the sound effects, so that SFXManager's
// object holds clip sources only.
GameManager& BuildManagers(Scene& scene) {
    SceneObject& shellObject = scene.CreateObject("GameManager");
    auto& shell = shellObject.Add<GameManager>();
    auto& music = shellObject.Add<AudioSource>();
    music.clip = AudioClip::Named("music");
    music.loop = true;

    SceneObject& sounds = scene.CreateObject("SFXManager");
    sounds.Add<SFXManager>();
    // Adds nine sources to one object in the order of kClipNames, so a new clip must take the same
    // place there as in Clip.
    for (const char* clip : kClipNames) sounds.Add<AudioSource>().clip = AudioClip::Named(clip);

    scene.CreateObject("MyAD").Add<MyAD>();
    scene.CreateObject("GPGSManager").Add<GPGSManager>();
    return shell;
}

// Returns the button so that the caller can attach its own onClick handler.
AnimatedButton& BuildButton(Scene& scene, const std::string& name, SceneObject& parent, Vec3 position, Vec2 size,
                            const std::string& sprite) {
    SceneObject& object = scene.CreateObject(name, &parent);
    object.localPosition = position;
    object.Add<LayoutRect>().size = size;
    object.Add<UiImage>().sprite = Sprite::Named(sprite);
    return object.Add<AnimatedButton>();
}

// Returns nothing: callers that need the label find it by name under its parent, so siblings need
// distinct names.
void BuildLabel(Scene& scene, const std::string& name, SceneObject& parent, Vec3 position, const std::string& text,
                float fontSize) {
    SceneObject& object = scene.CreateObject(name, &parent);
    object.localPosition = position;
    auto& label = object.Add<TextLabel>();
    label.text = text;
    label.fontSize = fontSize;
}

void BuildImage(Scene& scene, const std::string& name, SceneObject& parent, Vec3 position, Vec2 size,
                const std::string& sprite) {
    SceneObject& object = scene.CreateObject(name, &parent);
    object.localPosition = position;
    object.Add<LayoutRect>().size = size;
    object.Add<UiImage>().sprite = Sprite::Named(sprite);
}

void BuildSwitches(Scene& scene, SceneObject& canvas, GameManager& shell, Vec3 groupPosition) {
    SceneObject& group = scene.CreateObject("Switches", &canvas);
    group.localPosition = groupPosition;
    BuildSwitch(scene, "MusicButton", group, "button_music", shell.musicButton, &GameManager::OnMusicButtonPressed, shell);
    BuildSwitch(scene, "SoundButton", group, "button_sound", shell.sfxButton, &GameManager::OnSoundButtonPressed, shell);
}

void BuildLogos(Scene& scene, SceneObject& canvas, GameManager& shell, Vec3 position) {
    BuildImage(scene, "LiteLogo", canvas, position, {360, 120}, "logo_lite");
    BuildImage(scene, "RLogo", canvas, position, {360, 120}, "logo_r");
    // Both logos stand at the same position, and the shell gets a pointer to each.
    shell.liteLogo = canvas.FindChild("LiteLogo");
    shell.RLogo = canvas.FindChild("RLogo");
}

void BuildLeaderboardButton(Scene& scene, SceneObject& canvas, GameManager& shell, Vec3 position) {
    // The shell hides it when the scene starts.
    AnimatedButton& button = BuildButton(scene, "LeaderboardButton", canvas, position, {140, 140}, "button_leaderboard");
    // The service is looked up when the button is pressed, so the handler keeps no pointer to it.
    button.onClick.Add([] { GPGSManager::Instance()->ShowBoard(); });
    shell.rankingButton = &button;
}

// The shell is given the node, not the ItemManager on it: callers hang further buttons on
// mixItemManager, and their positions are then relative to this node.
ItemManager& BuildItemNode(Scene& scene, SceneObject& canvas, GameManager& shell, Vec3 position) {
    SceneObject& node = scene.CreateObject("MixItem", &canvas);
    node.localPosition = position;
    // A count, not a control: the item's bare sign, then "x" and the number.
    BuildImage(scene, "ItemIcon", node, {-70, 0, 0}, {90, 90}, "item_mix_icon");
    BuildLabel(scene, "ItemTimes", node, {-5, -4, 0}, "x", 40);
    BuildLabel(scene, "ItemCount", node, {40, 0, 0}, "", 56);

    auto& item = node.Add<ItemManager>();
    // BuildItemPopup reads the name for its title and text, so it has to be set before that call.
    item.itemName = "Mix";
    item.INIT_VALUE = 5;
    item.itemAmountLabel = node.FindChild("ItemCount")->Find<TextLabel>();
    shell.mixItemManager = &node;
    return item;
}

void BuildItemPopup(Scene& scene, SceneObject& canvas, ItemManager& item) {
    // A dimmed backdrop over the whole screen keeps presses from reaching what lies behind.
    SceneObject& popup = scene.CreateObject(kItemPopup, &canvas);
    popup.Add<LayoutRect>().size = kFullScreen;
    auto& backdrop = popup.Add<UiImage>();
    backdrop.color = {0, 0, 0, 0.6f};
    backdrop.blocksPointer = true;

    SceneObject& panel = scene.CreateObject("PopupPanel", &popup);
    panel.Add<LayoutRect>().size = {840, 640};
    panel.Add<UiImage>().sprite = Sprite::Named("popup_panel");
    BuildLabel(scene, "PopupTitle", panel, {0, 200, 0}, ItemManager::PopupTitle(item.itemName, item.itemAmount), 64);
    BuildLabel(scene, "PopupText", panel, {0, 80, 0}, ItemManager::PopupText(item.itemName), 44);
    // The lookups go through panel because the labels are its children, not the popup's.
    item.popupTitle = panel.FindChild("PopupTitle")->Find<TextLabel>();
    item.popupText = panel.FindChild("PopupText")->Find<TextLabel>();
    AnimatedButton& watchAd = BuildButton(scene, "WatchAdButton", panel, {0, -120, 0}, {420, 140}, "button_watch_ad");
    watchAd.onClick.Add([] { MyAD::Instance()->UserChooseToWatchAd(); });
    AnimatedButton& close = BuildButton(scene, "PopupCloseButton", panel, {360, 260, 0}, {100, 100}, "button_close");
    close.onClick.Add([&item] { item.HidePopup(); });

    // Switched off once everything in it is built and looked up. The item gets the root object, so
    // backdrop, panel and buttons show and hide together.
    popup.SetActive(false);
    item.popupPanel = &popup;
}

void BuildFader(Scene& scene, SceneObject& canvas, GameManager& shell) {
    SceneObject& fader = scene.CreateObject(kFader, &canvas);
    fader.Add<LayoutRect>().size = kFullScreen;
    auto& image = fader.Add<UiImage>();
    image.blocksPointer = true;  // no press gets through while a scene changes
    // A scene reached through a fade opens behind the opaque fader, which then lifts. The
    // first scene at launch has nothing to fade from: it shows at once, its fader clear.
    if (GameManager::CurrentSceneName().empty()) {
        image.color = {0, 0, 0, 0};
        // The clear image still has blocksPointer set, so the object is switched off as well to
        // let presses through.
        fader.SetActive(false);
    } else {
        image.color = Colors::Black;
    }
    // Set in both cases, so the shell can reach the fader even when it starts hidden.
    shell.faderObj = &fader;
    shell.faderImg = &image;
}

// Call this after the other builders: an object made later would miss its wide place and would
// come after the popup and the fader among the canvas's children.
void FinishCanvas(SceneObject& canvas, std::initializer_list<WidePlace> wide) {
    for (const std::string& last : {kItemPopup, kFader}) {
        if (SceneObject* object = canvas.FindChild(last)) {
            // Detaching and attaching again moves the object to the end of the canvas's children.
            // The popup goes first and the fader second, so the list ends with ItemPopup, Fader. A
            // canvas that lacks one of them is left as it is.
            object->SetParent(nullptr);
            object->SetParent(&canvas);
        }
    }
    // Before the CanvasManager, which decides on the reference shape this leaves.
    auto& scaler = *canvas.Find<CanvasScaler>();
    // The canvas has to carry its CanvasScaler before this call, because the result of Find is
    // dereferenced at once.
    scaler.minimumHitSize = kThumbTarget;
    auto& layout = canvas.Add<WideLayout>();
    layout.wideReference = kWideReference;
    layout.wideMinimumHitSize = kWideThumbTarget;
    // The search covers the whole scene, not just the canvas's children. A name that matches
    // nothing is logged and skipped while the rest are still placed, so renaming an object means
    // changing its entry in the list too.
    for (const WidePlace& place : wide) {
        if (SceneObject* object = canvas.GetScene().FindObject(place.name))
            layout.Place(*object, place.at, place.scale);
        else
            Log::Error(std::string("the wide layout names no object of the scene: ") + place.name);
    }
    auto& manager = canvas.Add<CanvasManager>();
    manager.cvScaler = &scaler;
}

}  // namespace shellparts
