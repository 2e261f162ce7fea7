#include "backends/sdl/MixerAudio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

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
    toMake_ = synth::EffectNames();
    toMake_.push_back("music");
    worker_ = std::thread([this] { Synthesise(); });
}

MixerAudio::~MixerAudio() {
    if (!open_) return;
    {
        std::lock_guard<std::mutex> hold(lock_);
        stopping_ = true;
    }
    worker_.join();
    Mix_HaltChannel(-1);
    for (auto& [name, sound] : sounds_) Mix_FreeChunk(sound.chunk);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void MixerAudio::Keep(Sound& kept, synth::Samples samples) {
    kept.samples = std::move(samples);
    // The chunk points into our samples, which live as long as the map entry.
    kept.chunk = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(kept.samples.data()),
                                   static_cast<Uint32>(kept.samples.size() * sizeof(std::int16_t)));
}

void MixerAudio::Synthesise() {
    for (;;) {
        std::string name;
        {
            std::lock_guard<std::mutex> hold(lock_);
            if (stopping_ || toMake_.empty()) break;
            name = toMake_.front();
            toMake_.erase(toMake_.begin());
            making_ = name;
        }
        synth::Samples samples = name == "music" ? synth::Music() : synth::Effect(name);
        {
            std::lock_guard<std::mutex> hold(lock_);
            Keep(sounds_[name], std::move(samples));
            making_.clear();
        }
        made_.notify_all();
    }
    {
        std::lock_guard<std::mutex> hold(lock_);
        making_.clear();
        toMake_.clear();
    }
    made_.notify_all();
#if defined(__GLIBC__)
    // The music's working buffers are freed; their pages go back rather than stay ours.
    malloc_trim(0);
#endif
}

const MixerAudio::Sound* MixerAudio::SoundFor(const std::string& name, bool wait) {
    std::unique_lock<std::mutex> hold(lock_);
    auto queued = [&] { return making_ == name || std::find(toMake_.begin(), toMake_.end(), name) != toMake_.end(); };
    if (!sounds_.count(name) && queued()) {
        if (!wait) return nullptr;
        made_.wait(hold, [&] { return sounds_.count(name) > 0 || !queued(); });
    }
    if (auto it = sounds_.find(name); it != sounds_.end()) return &it->second;
    // A clip the worker was not asked for (a name of no known clip) is made here, once.
    Keep(sounds_[name], synth::Effect(name));
    return &sounds_[name];
}

void MixerAudio::Play(const void* source, const AudioClip& clip, bool loop) {
    if (!open_) return;
    if (loop) {
        Stop(source);
        if (const Sound* sound = SoundFor(clip.Name(), false))
            StartLoop(source, *sound);
        else
            pendingLoops_[source] = clip.Name();
        return;
    }
    const Sound* sound = SoundFor(clip.Name(), true);
    if (!sound->chunk) return;
    int channel = Mix_PlayChannel(-1, sound->chunk, 0);
    if (channel < 0) return;  // every channel busy: a dropped effect is better than a cut one
    Mix_Volume(channel, kEffectVolume);
    channelOwner_[channel] = source;
    ++oneShots_;
}

void MixerAudio::StartLoop(const void* source, const Sound& sound) {
    if (!sound.chunk) return;
    int channel = Mix_PlayChannel(-1, sound.chunk, -1);
    if (channel < 0) return;
    Mix_Volume(channel, kMusicVolume);
    channelOwner_[channel] = source;
    loops_[source] = channel;
}

void MixerAudio::Update() {
    for (auto it = pendingLoops_.begin(); it != pendingLoops_.end();) {
        if (const Sound* sound = SoundFor(it->second, false)) {
            const void* source = it->first;
            const Sound& ready = *sound;
            it = pendingLoops_.erase(it);
            StartLoop(source, ready);
        } else {
            ++it;
        }
    }
}

void MixerAudio::Stop(const void* source) {
    if (!open_) return;
    pendingLoops_.erase(source);
    auto it = loops_.find(source);
    if (it == loops_.end()) return;
    // The channel may have been taken by another sound since; stop it only if it is still ours.
    if (channelOwner_[it->second] == source) Mix_HaltChannel(it->second);
    loops_.erase(it);
}

bool MixerAudio::Looping(const void* source) const {
    if (pendingLoops_.count(source)) return true;
    auto it = loops_.find(source);
    return it != loops_.end() && Mix_Playing(it->second);
}
