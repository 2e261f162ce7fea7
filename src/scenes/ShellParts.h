#pragma once
// The pieces of the shell that both scenes carry: the managers (shell with its music, sound
// effects, advertising), the switch buttons, the item node and its popup, the logos, the
// leaderboard button and the fader. Each builder wires its part to the shell.
#include <initializer_list>
#include <string>

#include "engine/Math.h"

class AnimatedButton;
class GameManager;
class ItemManager;
class Scene;
class SceneObject;

namespace shellparts {

// Object names the bot and the tests find the controls by.
inline const std::string kFader = "Fader";
inline const std::string kItemPopup = "ItemPopup";
// What covers the whole screen (the fader, a popup's and the game-over panel's shade) is
// this large in canvas units: the whole page of any shape up to 6 : 1, landscape included.
inline constexpr Vec2 kFullScreen{12000, 12000};

GameManager& BuildManagers(Scene& scene);
AnimatedButton& BuildButton(Scene& scene, const std::string& name, SceneObject& parent, Vec3 position, Vec2 size,
                            const std::string& sprite);
void BuildLabel(Scene& scene, const std::string& name, SceneObject& parent, Vec3 position, const std::string& text,
                float fontSize);
void BuildImage(Scene& scene, const std::string& name, SceneObject& parent, Vec3 position, Vec2 size,
                const std::string& sprite);
// The shell places the two buttons at (-150, 250) and (150, 250) inside this group.
void BuildSwitches(Scene& scene, SceneObject& canvas, GameManager& shell, Vec3 groupPosition);
void BuildLogos(Scene& scene, SceneObject& canvas, GameManager& shell, Vec3 position);
void BuildLeaderboardButton(Scene& scene, SceneObject& canvas, GameManager& shell, Vec3 position);
// The "Mix" item node with its count; the popup is built beside it on the canvas.
ItemManager& BuildItemNode(Scene& scene, SceneObject& canvas, GameManager& shell, Vec3 position);
void BuildItemPopup(Scene& scene, SceneObject& canvas, ItemManager& item);
// Opaque and shown when the scene opens, so that it fades in.
void BuildFader(Scene& scene, SceneObject& canvas, GameManager& shell);
// Where an object of the scene (found by its name) stands on a screen wider than tall.
struct WidePlace {
    const char* name;
    Vec3 at;
    float scale = 1;
};
// The popup and then the fader draw over everything else on the canvas (and take presses
// first); the canvas keeps its layout whole on any screen, rearranged on a wide one into a
// layout of the shape kWideReference with the objects placed as `wide` says. Its height is
// little more than the Game scene's board needs (its tiles and its rectangle reach 685 above
// and below the centre), so that the tiles are as large as the height allows.
inline constexpr Vec2 kWideReference{2000, 1380};
void FinishCanvas(SceneObject& canvas, std::initializer_list<WidePlace> wide);

}  // namespace shellparts
