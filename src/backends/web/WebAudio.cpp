#include "backends/web/WebAudio.h"

#include <emscripten.h>

#include <cstdint>

#include "engine/Audio.h"

// The page's side lives in page.js (Module.match3Audio).
EM_JS(int, match3_audio_buffer, (const std::int16_t* samples, int frames, int rate),
      { return Module.match3Audio.buffer(samples, frames, rate); });
EM_JS(void, match3_audio_play, (int buffer, int loop, double volume, int source),
      { Module.match3Audio.play(buffer, loop !== 0, volume, source); });
EM_JS(void, match3_audio_stop, (int source), { Module.match3Audio.stop(source); });
EM_JS(void, match3_audio_silent, (int silent), { Module.match3Audio.setSilent(silent !== 0); });

namespace {
// As the desktop's mixer sets them.
constexpr double kMusicVolume = 0.45;
constexpr double kEffectVolume = 0.85;

int SourceKey(const void* source) { return static_cast<int>(reinterpret_cast<std::intptr_t>(source)); }
}  // namespace

WebAudio::WebAudio() : sounds_(false) {}

int WebAudio::BufferFor(const std::string& name, bool wait) {
    if (auto it = buffers_.find(name); it != buffers_.end()) return it->second;
    const SoundBank::Sound* sound = sounds_.SoundFor(name, wait);
    if (!sound) return 0;
    int frames = static_cast<int>(sound->samples.size() / 2);
    int buffer = match3_audio_buffer(sound->samples.data(), frames, synth::kRate / sound->stride);
    buffers_[name] = buffer;
    return buffer;
}

void WebAudio::StartLoop(const void* source, int buffer) { match3_audio_play(buffer, 1, kMusicVolume, SourceKey(source)); }

void WebAudio::Play(const void* source, const AudioClip& clip, bool loop) {
    if (loop) {
        Stop(source);
        int buffer = unlocked_ ? BufferFor(clip.Name(), false) : 0;
        if (buffer)
            StartLoop(source, buffer);
        else
            pendingLoops_[source] = clip.Name();
        return;
    }
    // An effect from before the first touch would never be heard: it is not kept for later.
    if (!unlocked_) return;
    if (int buffer = BufferFor(clip.Name(), true)) match3_audio_play(buffer, 0, kEffectVolume, SourceKey(source));
}

void WebAudio::Stop(const void* source) {
    pendingLoops_.erase(source);
    match3_audio_stop(SourceKey(source));
}

void WebAudio::Update() {
    sounds_.Step();
    if (!unlocked_) return;
    for (auto it = pendingLoops_.begin(); it != pendingLoops_.end();) {
        if (int buffer = BufferFor(it->second, false)) {
            StartLoop(it->first, buffer);
            it = pendingLoops_.erase(it);
        } else {
            ++it;
        }
    }
}

void WebAudio::Unlock() { unlocked_ = true; }

void WebAudio::SetSilent(bool silent) {
    if (silent == silent_) return;
    silent_ = silent;
    match3_audio_silent(silent ? 1 : 0);
}
