#pragma once
// The engine's audio output through the page's Web Audio, playing the same synthesised
// clips as the desktop. A browser lets a page make sound only after a touch, a click or a
// key: until then nothing sounds, and a loop asked for (the music) starts on that first
// touch. The clips are made without threads, one a frame (SoundBank::Step), the music last.
#include <map>
#include <string>

#include "backends/shared/PendingLoops.h"
#include "backends/shared/SoundBank.h"
#include "engine/Services.h"

class WebAudio : public AudioOutput {
public:
    WebAudio();
    void Play(const void* source, const AudioClip& clip, bool loop) override;
    void Stop(const void* source) override;
    // Once a frame: makes the next clip and starts the loops whose clips have become ready.
    void Update();
    // The page's first touch, click or key: sound may start.
    void Unlock();
    // With nothing that could sound (both switches off) the page lets its audio sleep.
    void SetSilent(bool silent);

private:
    // The page's buffer for the clip (0 while the clip is still to be made and `wait` is
    // false).
    int BufferFor(const std::string& name, bool wait);
    // Starts the loop if its clip is ready; false while it is still to be made.
    bool StartLoop(const void* source, const std::string& clip);

    SoundBank sounds_;
    bool unlocked_ = false;
    bool silent_ = false;
    std::map<std::string, int> buffers_;
    PendingLoops pendingLoops_;
};
