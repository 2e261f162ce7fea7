/*
 * Keeps one shared clip per name and passes play and stop requests to the engine's audio output,
 * if there is one.
 */
#include "engine/Audio.h"

#include <map>
#include <memory>

#include "engine/Engine.h"

const AudioClip* AudioClip::Named(const std::string& name) {
    static std::map<std::string, std::unique_ptr<AudioClip>> clips;
    auto& slot = clips[name];
    if (!slot) slot = std::make_unique<AudioClip>(name);
    return slot.get();
}

void AudioSource::Play() {
    if (!clip) return;
    playing_ = loop;  // a one-shot is fire and forget
    if (auto* out = Engine::Current().audio) out->Play(this, *clip, loop);
}

void AudioSource::Stop() {
    if (!playing_) return;
    playing_ = false;
    // Stop also runs from OnDestroyed, and Current throws when no engine exists.
    if (Engine::Exists())
        if (auto* out = Engine::Current().audio) out->Stop(this);
}
