#pragma once
// The Game scene's head-up display and the keeper of one game's running numbers.
#include "common/qvfSingleton.h"
#include "engine/SceneObject.h"

class GUIManager : public qvfSingleton<GUIManager> {
public:
    // The marker at the centre of the timer bar that the tile highlights fly to.
    Ref<SceneObject> imageTimerBarCenter;
};
