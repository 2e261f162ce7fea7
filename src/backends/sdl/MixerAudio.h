#pragma once
// The engine's audio output: our own small mixer on an SDL audio device, playing the effects
// of a SoundBank that starts with the device. A loop asked for before its clip is ready
// starts as soon as it is (Update); an effect asked for that early waits for its own clip. A looping clip
// plays on a voice of its own until its source stops it; the music is made as it plays, a
// buffer at a time on the device's thread, rather than held whole. Without an audio device
// the game runs silent and says so once.
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "backends/shared/PendingLoops.h"
#include "backends/shared/SoundBank.h"
#include "engine/Services.h"

class MixerAudio : public AudioOutput {
public:
    // A window's game opens its sound after its first frame is on screen: finding and opening
    // a device (a sound server asked, ALSA tried) would keep the first frame waiting. Until
    // then a loop asked for waits to start and an effect is not heard.
    enum class OpenWhen { Now, AfterFirstFrame };
    explicit MixerAudio(OpenWhen when = OpenWhen::Now);
    ~MixerAudio() override;
    MixerAudio(const MixerAudio&) = delete;
    MixerAudio& operator=(const MixerAudio&) = delete;

    bool HasDevice() const { return device_ != 0; }
    bool Opened() const { return !openDue_; }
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
    using Sound = SoundBank::Sound;
    struct Voice {
        const Sound* sound = nullptr;  // null: the voice is free
        std::size_t at = 0;            // the next output frame
        bool loop = false;
        int volume = 0;  // out of 128
        const void* source = nullptr;
    };
    // Adds one voice into the 32-bit sum of `frames` stereo frames.
    static void MixVoice(Voice& voice, std::int32_t* sum, std::size_t frames);

    // The music as it is made: smoothed to the output rate as a held half-rate clip is.
    struct MusicVoice {
        std::unique_ptr<synth::MusicStream> stream;  // null: no music
        const void* source = nullptr;
        int volume = 0;
        std::vector<std::int16_t> made;  // the last block made, stereo frames
        std::size_t next = 0;            // the next frame of it to take
        std::int16_t from[2]{}, to[2]{};  // the two of our frames the output lies between
        int step = 0;                     // output frames past `from`
        bool begun = false;
    };
    static void MixMusic(MusicVoice& voice, std::int32_t* sum, std::size_t frames);

private:
    static constexpr int kVoices = 24;

    // Starts a voice (false when all are busy: a dropped effect is better than a cut one).
    bool Start(const void* source, const Sound& sound, bool loop);
    // Starts the loop if its clip is ready; false while it is still being made.
    bool StartLoop(const void* source, const std::string& clip);
    static void Mix(void* self, std::uint8_t* stream, int bytes);
    // On the device's thread, after each buffer: a device that has taken far more sound than
    // the time since it began could have played never waits for it (ALSA's null device, a
    // sink nobody hears), and its thread would mix without rest.
    void NoteMixed(std::size_t frames);
    // On the main thread: such a device is let go and the game runs silent.
    void DropDeviceThatNeverWaits();

    void Open();

    std::uint32_t device_ = 0;
    bool openDue_ = false;  // opened after the first frame, at the second Update
    // The device thread's own account of the sound taken since its first buffer.
    std::chrono::steady_clock::time_point firstMixAt_{};
    std::uint64_t framesMixed_ = 0;
    std::atomic<bool> neverWaits_{false};
    bool silentToQuit_ = false;  // no device: SDL's sound is still to be let go
    int updates_ = 0;
    std::array<Voice, kVoices> voices_{};  // the device's thread reads them under its lock
    MusicVoice music_;                     // likewise

    std::unique_ptr<SoundBank> sounds_;

    PendingLoops pendingLoops_;
    int oneShots_ = 0;
};
