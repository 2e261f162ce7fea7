/*
 * Plays clips through the page's audio, handing over each clip's samples once and then naming it
 * by the returned buffer number. Nothing is started until Unlock is called. Loops asked for
 * earlier, or whose clip is not made yet, wait in pendingLoops_ and are tried again from Update,
 * while effects are played at once or dropped.
 */
#include "backends/web/WebAudio.h"

#include <emscripten.h>

#include <cstdint>

#include "backends/shared/Loudness.h"
#include "engine/Audio.h"

// The page's side lives in page.js (Module.match3Audio).
EM_JS(int, match3_audio_buffer, (const std::int16_t* samples, int frames, int rate),
      { return Module.match3Audio.buffer(samples, frames, rate); });
EM_JS(void, match3_audio_play, (int buffer, int loop, double volume, int source),
      { Module.match3Audio.play(buffer, loop !== 0, volume, source); });
EM_JS(void, match3_audio_stop, (int source), { Module.match3Audio.stop(source); });
EM_JS(void, match3_audio_silent, (int silent), { Module.match3Audio.setSilent(silent !== 0); });

namespace {
// The address serves purely as a number by which play and stop mean the same source.
int SourceKey(const void* source) { return static_cast<int>(reinterpret_cast<std::intptr_t>(source)); }
}  // namespace

// No worker thread: clips are made by Step in Update, or on demand.
WebAudio::WebAudio() : sounds_(false) {}

int WebAudio::BufferFor(const std::string& name, bool wait) {
    if (auto it = buffers_.find(name); it != buffers_.end()) return it->second;
    const SoundBank::Sound* sound = sounds_.SoundFor(name, wait);
    // Zero stands for no buffer yet, and nothing is cached, so a later call asks again.
    if (!sound) return 0;
    int frames = static_cast<int>(sound->samples.size() / 2);
    // A stride of 2 gives the music 22050 Hz, the rate its samples were made at.
    int buffer = match3_audio_buffer(sound->samples.data(), frames, synth::kRate / sound->stride);
    buffers_[name] = buffer;
    return buffer;
}

bool WebAudio::StartLoop(const void* source, const std::string& clip) {
    int buffer = BufferFor(clip, false);
    // Loops do not wait for synthesis, so a long clip does not hold up the caller.
    if (!buffer) return false;
    match3_audio_play(buffer, 1, loudness::kMusic, SourceKey(source));
    return true;
}

void WebAudio::Play(const void* source, const AudioClip& clip, bool loop) {
    if (loop) {
        // Clears both a sounding and a pending loop of this source before the new one is started
        // or queued.
        Stop(source);
        if (!(unlocked_ && StartLoop(source, clip.Name()))) pendingLoops_.Wait(source, clip.Name());
        return;
    }
    // An effect from before the first touch would never be heard: it is not kept for later.
    if (!unlocked_) return;
    // An effect is wanted now, so a clip not yet made is synthesised within this call.
    if (int buffer = BufferFor(clip.Name(), true)) match3_audio_play(buffer, 0, loudness::kEffects, SourceKey(source));
}

void WebAudio::Stop(const void* source) {
    pendingLoops_.Forget(source);
    match3_audio_stop(SourceKey(source));
}

void WebAudio::Update() {
    // Runs even while locked, so clips can be ready by the first touch.
    sounds_.Step();
    if (!unlocked_) return;
    pendingLoops_.StartReady([this](const void* source, const std::string& clip) { return StartLoop(source, clip); });
}

void WebAudio::Unlock() { unlocked_ = true; }

void WebAudio::SetSilent(bool silent) {
    if (silent == silent_) return;
    silent_ = silent;
    match3_audio_silent(silent ? 1 : 0);
}
