#include "backends/sdl/MixerAudio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include "engine/Audio.h"
#include "engine/Log.h"

namespace {
constexpr int kChannels = 24;
constexpr int kMusicVolume = MIX_MAX_VOLUME * 45 / 100;
constexpr int kEffectVolume = MIX_MAX_VOLUME * 85 / 100;
}  // namespace

MixerAudio::MixerAudio() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0 ||
        Mix_OpenAudioDevice(synth::kRate, AUDIO_S16SYS, 2, 1024, nullptr, 0) != 0) {
        Log::Info(std::string("No audio device (") + SDL_GetError() + "); the game runs silent");
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    open_ = true;
    Mix_AllocateChannels(kChannels);
    for (const std::string& name : synth::EffectNames()) SoundFor(name);
    SoundFor("music");
}

MixerAudio::~MixerAudio() {
    if (!open_) return;
    Mix_HaltChannel(-1);
    for (auto& [name, sound] : sounds_) Mix_FreeChunk(sound.chunk);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

MixerAudio::Sound& MixerAudio::SoundFor(const std::string& name) {
    auto it = sounds_.find(name);
    if (it != sounds_.end()) return it->second;
    Sound& sound = sounds_[name];
    sound.samples = name == "music" ? synth::Music() : synth::Effect(name);
    // The chunk points into our samples, which live as long as the map entry.
    sound.chunk = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(sound.samples.data()),
                                    static_cast<Uint32>(sound.samples.size() * sizeof(std::int16_t)));
    return sound;
}

void MixerAudio::Play(const void* source, const AudioClip& clip, bool loop) {
    if (!open_) return;
    Sound& sound = SoundFor(clip.Name());
    if (!sound.chunk) return;
    if (loop) Stop(source);
    int channel = Mix_PlayChannel(-1, sound.chunk, loop ? -1 : 0);
    if (channel < 0) return;  // every channel busy: a dropped effect is better than a cut one
    Mix_Volume(channel, loop ? kMusicVolume : kEffectVolume);
    channelOwner_[channel] = source;
    if (loop)
        loops_[source] = channel;
    else
        ++oneShots_;
}

void MixerAudio::Stop(const void* source) {
    if (!open_) return;
    auto it = loops_.find(source);
    if (it == loops_.end()) return;
    // The channel may have been taken by another sound since; stop it only if it is still ours.
    if (channelOwner_[it->second] == source) Mix_HaltChannel(it->second);
    loops_.erase(it);
}

bool MixerAudio::Looping(const void* source) const {
    auto it = loops_.find(source);
    return it != loops_.end() && Mix_Playing(it->second);
}
