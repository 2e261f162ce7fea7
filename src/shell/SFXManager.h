#pragma once
// Plays the game's sound effects, one audio source per clip, while the sound switch is on.
#include <vector>

#include "common/qvfSingleton.h"
#include "engine/Audio.h"
#include "engine/SceneObject.h"

// The value of each clip is the index of the audio source on the manager's node that plays it.
// Tick marks each of a game's last seconds.
enum class Clip { Select = 0, Swap = 1, Clear = 2, UseItem = 3, Button = 4, BuySuccessed = 5, Fail = 6, Success = 7, Tick = 8 };

class SFXManager : public qvfSingleton<SFXManager> {
public:
    // Gathers the audio sources on this node, in their order on it.
    void OnStart() override;
    // Returns at once; the sound plays on its own. A clip with no source on the node is skipped.
    void PlaySFX(Clip audioClip);

private:
    std::vector<Ref<AudioSource>> sfx;
};
