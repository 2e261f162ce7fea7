#pragma once
#include <string>

class SceneManager;

inline const std::string kMenuScene = "Menu";
inline const std::string kGameScene = "Game";

// Registers every scene of the game with its builder.
void RegisterGameScenes(SceneManager& scenes);
