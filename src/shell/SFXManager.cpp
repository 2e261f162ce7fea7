#include "shell/SFXManager.h"

#include <cstddef>

#include "persistence/SaveData.h"

void SFXManager::OnStart() {
    sfx.clear();
    for (AudioSource* source : Object().FindAll<AudioSource>()) sfx.emplace_back(source);
}

void SFXManager::PlaySFX(Clip audioClip) {
    SaveData::LoadOption();  // the stored switch is the reference, re-read on every sound
    if (SaveData::SFXOnOff != "ON") return;
    auto index = static_cast<std::size_t>(audioClip);
    // A missing sound must never stop the press, swap or clear that asked for it.
    if (index >= sfx.size() || !sfx[index]) return;
    sfx[index]->Play();
}
