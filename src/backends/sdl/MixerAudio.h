#pragma once
// The engine's audio output through SDL2_mixer. Every clip is synthesised once, on a
// worker thread that starts with the device, so that the first frame does not wait for
// seventeen seconds of music to be worked out: the short effects first, then the music. A
// loop asked for before its clip is ready starts as soon as it is (Update); an effect asked
// for that early waits for its own clip. A looping clip ("music") plays on a channel of its
// own until its source stops it. Without an audio device the game runs silent and says so
// once.
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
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
    // Once a frame: starts the loops whose clips have become ready.
    void Update();

    // For tests: the sources whose loop plays now (or starts once its clip is ready), and
    // how many one-shots were started.
    bool Looping(const void* source) const;
    int OneShotsStarted() const { return oneShots_; }

private:
    struct Sound {
        synth::Samples samples;
        Mix_Chunk* chunk = nullptr;
    };
    // The clip's sound, synthesised now if the worker does not have it in hand; null when
    // only a wait would give it and `wait` is false.
    const Sound* SoundFor(const std::string& name, bool wait);
    void Synthesise();
    static void Keep(Sound& kept, synth::Samples samples);
    void StartLoop(const void* source, const Sound& sound);

    bool open_ = false;
    mutable std::mutex lock_;
    std::condition_variable made_;
    std::map<std::string, Sound> sounds_;  // written under lock_; an entry, once made, stays
    std::vector<std::string> toMake_;      // what the worker has still to make, in order
    std::string making_;                   // what it makes now
    bool stopping_ = false;
    std::thread worker_;
    std::map<const void*, std::string> pendingLoops_;
    std::map<int, const void*> channelOwner_;
    std::map<const void*, int> loops_;
    int oneShots_ = 0;
};
