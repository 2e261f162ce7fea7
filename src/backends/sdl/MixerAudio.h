#pragma once
// The engine's audio output through SDL2_mixer. Every clip is synthesised once at start-up;
// a looping clip ("music") plays on a channel of its own until its source stops it. Without
// an audio device the game runs silent and says so once.
#include <map>
#include <string>
#include <vector>

#include "backends/sdl/Synth.h"
#include "engine/Services.h"

struct Mix_Chunk;

class MixerAudio : public AudioOutput {
public:
    MixerAudio();
    ~MixerAudio() override;
    MixerAudio(const MixerAudio&) = delete;
    MixerAudio& operator=(const MixerAudio&) = delete;

    bool HasDevice() const { return open_; }
    void Play(const void* source, const AudioClip& clip, bool loop) override;
    void Stop(const void* source) override;

    // For tests: the sources whose loop plays now, and how many one-shots were started.
    bool Looping(const void* source) const;
    int OneShotsStarted() const { return oneShots_; }

private:
    struct Sound {
        synth::Samples samples;
        Mix_Chunk* chunk = nullptr;
    };
    Sound& SoundFor(const std::string& name);

    bool open_ = false;
    std::map<std::string, Sound> sounds_;
    std::map<int, const void*> channelOwner_;
    std::map<const void*, int> loops_;
    int oneShots_ = 0;
};
