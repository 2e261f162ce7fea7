#pragma once
// Plays the game's sound effects, one audio source per clip, while the sound switch is on.
#include <vector>

#include "common/Clip.h"
#include "common/qvfSingleton.h"
#include "engine/Audio.h"
#include "engine/SceneObject.h"

class SFXManager : public qvfSingleton<SFXManager> {
public:
    // Gathers the audio sources on this node, in their order on it.
    void OnStart() override;
    // Returns at once; the sound plays on its own. A clip with no source on the node is skipped.
    void PlaySFX(Clip audioClip);

private:
    std::vector<Ref<AudioSource>> sfx;
};
