#pragma once
// Plays the game's sound effects, one audio source per clip, while the sound switch is on.
#include <vector>

#include "common/qvfSingleton.h"
#include "engine/Audio.h"

enum class Clip { Select = 0, Swap = 1, Clear = 2, UseItem = 3, Button = 4, BuySuccessed = 5, Fail = 6, Success = 7 };

class SFXManager : public qvfSingleton<SFXManager> {
public:
    void OnStart() override;
    void PlaySFX(Clip audioClip);

private:
    std::vector<AudioSource*> sfx;
};
