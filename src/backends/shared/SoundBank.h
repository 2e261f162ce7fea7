#pragma once
// The game's synthesised clips, made once and kept. Making them all takes a while (the music
// most of all), so the first frame does not wait for it. With threads, a worker makes them
// from the start, the short effects first, then the music. Without threads, Step makes the
// next one each time it is called (once a frame), and a clip wanted at once is made there
// and then.
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "backends/shared/Synth.h"
#include "backends/shared/Threads.h"

class SoundBank {
public:
    struct Sound {
        synth::Samples samples;  // stereo frames
        int stride = 1;          // output frames at synth::kRate to one of ours (2 for the music)
    };

    // Without `music`, the music is not made whole (its player streams it: synth::MusicStream).
    explicit SoundBank(bool threaded = kWorkerThreads, bool music = true);
    ~SoundBank();
    SoundBank(const SoundBank&) = delete;
    SoundBank& operator=(const SoundBank&) = delete;

    // The clip's sound; null when it is still to be made and `wait` is false. With `wait`,
    // a clip not yet made is waited for (threads) or made now (none).
    const Sound* SoundFor(const std::string& name, bool wait);
    // Without threads: makes the next clip still to be made; false when none is left (and
    // always false with a worker).
    bool Step();

    static Sound Make(const std::string& name);

private:
    void Synthesise();
    bool Queued(const std::string& name) const;

    bool threaded_;
    mutable std::mutex lock_;
    std::condition_variable made_;
    std::map<std::string, Sound> sounds_;  // written under lock_; an entry, once made, stays
    std::vector<std::string> toMake_;      // what is still to be made, in order
    std::string making_;                   // what the worker makes now
    bool stopping_ = false;
    std::thread worker_;
};
