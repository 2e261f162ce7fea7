#pragma once
// The engine's audio output: our own small mixer on an SDL audio device. Every clip is
// synthesised once, on a worker thread that starts with the device, so that the first frame
// does not wait for seventeen seconds of music to be worked out: the short effects first,
// then the music. A loop asked for before its clip is ready starts as soon as it is
// (Update); an effect asked for that early waits for its own clip. A looping clip ("music")
// plays on a voice of its own until its source stops it. Without an audio device the game
// runs silent and says so once.
#include <array>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "backends/sdl/Synth.h"
#include "engine/Services.h"

class MixerAudio : public AudioOutput {
public:
    MixerAudio();
    ~MixerAudio() override;
    MixerAudio(const MixerAudio&) = delete;
    MixerAudio& operator=(const MixerAudio&) = delete;

    bool HasDevice() const { return device_ != 0; }
    void Play(const void* source, const AudioClip& clip, bool loop) override;
    void Stop(const void* source) override;
    // Once a frame: starts the loops whose clips have become ready.
    void Update();

    // For tests: the sources whose loop plays now (or starts once its clip is ready), and
    // how many one-shots were started.
    bool Looping(const void* source) const;
    int OneShotsStarted() const { return oneShots_; }

    // A clip ready to play, and one playing; public so that the mixing can be checked
    // without a sound card.
    struct Sound {
        synth::Samples samples;  // stereo frames
        int stride = 1;          // output frames to one of ours (2 for the music's half rate)
    };
    struct Voice {
        const Sound* sound = nullptr;  // null: the voice is free
        std::size_t at = 0;            // the next output frame
        bool loop = false;
        int volume = 0;  // out of 128
        const void* source = nullptr;
    };
    // Adds one voice into the 32-bit sum of `frames` stereo frames.
    static void MixVoice(Voice& voice, std::int32_t* sum, std::size_t frames);

private:
    static constexpr int kVoices = 24;

    // The clip's sound, synthesised now if the worker does not have it in hand; null when
    // only a wait would give it and `wait` is false.
    const Sound* SoundFor(const std::string& name, bool wait);
    static Sound Make(const std::string& name);
    void Synthesise();
    // Starts a voice (false when all are busy: a dropped effect is better than a cut one).
    bool Start(const void* source, const Sound& sound, bool loop);
    static void Mix(void* self, std::uint8_t* stream, int bytes);

    std::uint32_t device_ = 0;
    std::array<Voice, kVoices> voices_{};  // the device's thread reads them under its lock

    mutable std::mutex lock_;
    std::condition_variable made_;
    std::map<std::string, Sound> sounds_;  // written under lock_; an entry, once made, stays
    std::vector<std::string> toMake_;                // what the worker has still to make, in order
    std::string making_;                             // what it makes now
    bool stopping_ = false;
    std::thread worker_;

    std::map<const void*, std::string> pendingLoops_;
    int oneShots_ = 0;
};
