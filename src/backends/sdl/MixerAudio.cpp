#include "backends/sdl/MixerAudio.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

#include "backends/shared/Loudness.h"
#include "engine/Audio.h"
#include "engine/Log.h"

namespace {
constexpr int kFullVolume = 128;
constexpr int kMusicVolume = static_cast<int>(kFullVolume * loudness::kMusic);
constexpr int kEffectVolume = static_cast<int>(kFullVolume * loudness::kEffects);
// About 46 ms a buffer: the device thread wakes 21 times a second (43 at half the size, as
// many again as a quiet screen costs), and an effect starts within one buffer of its tap.
constexpr Uint16 kBufferFrames = 2048;
// Sound taken beyond real time that no playing device holds (a real one keeps a fraction of
// a second queued; a network sink a second or so).
constexpr double kMostAheadSeconds = 3.0;
}  // namespace

MixerAudio::MixerAudio() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Log::Info(std::string("No audio device (") + SDL_GetError() + "); the game runs silent");
        return;
    }
    SDL_AudioSpec want{};
    want.freq = synth::kRate;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = kBufferFrames;
    want.callback = Mix;
    want.userdata = this;
    // Asked for exactly our format: SDL converts should the device want another.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (device_ == 0) {
        Log::Info(std::string("No audio device (") + SDL_GetError() + "); the game runs silent");
        // Letting SDL's sound go waits for its device watcher, which checks ten times a
        // second: up to 0.1 s that the first frame need not wait for (see Update).
        silentToQuit_ = true;
        return;
    }
    sounds_ = std::make_unique<SoundBank>();
    SDL_PauseAudioDevice(device_, 0);
}

MixerAudio::~MixerAudio() {
    if (silentToQuit_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    if (!device_) return;
    // The device first: closing it waits for its thread's last mix, which reads the sounds.
    SDL_CloseAudioDevice(device_);
    sounds_.reset();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void MixerAudio::Mix(void* self, std::uint8_t* stream, int bytes) {
    auto& audio = *static_cast<MixerAudio*>(self);
    auto* out = reinterpret_cast<std::int16_t*>(stream);
    std::size_t count = static_cast<std::size_t>(bytes) / sizeof(std::int16_t);
    std::memset(stream, 0, static_cast<std::size_t>(bytes));
    audio.NoteMixed(count / 2);
    if (audio.neverWaits_) return;  // nobody hears it: silence until the device is let go
    bool any = false;
    for (const Voice& v : audio.voices_) any = any || v.sound;
    if (!any) return;
    // Sums in 32 bits and clips once, so loud moments do not clip voice by voice.
    static thread_local std::vector<std::int32_t> sum;
    sum.assign(count, 0);
    for (Voice& v : audio.voices_)
        if (v.sound) MixVoice(v, sum.data(), count / 2);
    for (std::size_t i = 0; i < count; ++i)
        out[i] = static_cast<std::int16_t>(std::clamp(sum[i] / kFullVolume, -32768, 32767));
}

void MixerAudio::NoteMixed(std::size_t frames) {
    const auto now = std::chrono::steady_clock::now();
    if (framesMixed_ == 0) firstMixAt_ = now;
    framesMixed_ += frames;
    const double played = std::chrono::duration<double>(now - firstMixAt_).count();
    const double taken = static_cast<double>(framesMixed_) / synth::kRate;
    if (taken - played > kMostAheadSeconds) neverWaits_ = true;
}

void MixerAudio::DropDeviceThatNeverWaits() {
    if (!device_ || !neverWaits_) return;
    Log::Info("The audio device takes sound faster than it can play it (a null device?); the game runs silent");
    pendingLoops_ = PendingLoops();
    SDL_CloseAudioDevice(device_);
    device_ = 0;
    sounds_.reset();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void MixerAudio::MixVoice(Voice& v, std::int32_t* sum, std::size_t frames) {
    const synth::Samples& s = v.sound->samples;
    const std::size_t stride = static_cast<std::size_t>(v.sound->stride);
    const std::size_t own = s.size() / 2, length = own * stride;
    if (length == 0) {
        v.sound = nullptr;
        return;
    }
    // This runs on the device's thread for every output frame, so the place in our frames
    // is stepped along rather than divided out, and the blend is a 16.16 fraction.
    const std::int32_t blend = static_cast<std::int32_t>(65536 / stride);
    const std::int32_t volume = v.volume;
    std::size_t frame = v.at / stride, step = v.at % stride;
    for (std::size_t i = 0; i < frames; ++i) {
        if (v.at >= length) {
            if (!v.loop) {
                v.sound = nullptr;
                return;
            }
            v.at = 0;
            frame = 0;
            step = 0;
        }
        // Between two of our frames the output lies on the straight line from one to the
        // next (the last leads back to the first when looping).
        std::size_t next = frame + 1 < own ? frame + 1 : (v.loop ? 0 : frame);
        std::int32_t weight = static_cast<std::int32_t>(step) * blend;
        for (std::size_t c = 0; c < 2; ++c) {
            std::int32_t a = s[frame * 2 + c], b = s[next * 2 + c];
            std::int32_t value = a + static_cast<std::int32_t>((static_cast<std::int64_t>(b - a) * weight) >> 16);
            sum[i * 2 + c] += value * volume;
        }
        ++v.at;
        if (++step == stride) {
            step = 0;
            ++frame;
        }
    }
}

bool MixerAudio::Start(const void* source, const Sound& sound, bool loop) {
    SDL_LockAudioDevice(device_);
    auto free = std::find_if(voices_.begin(), voices_.end(), [](const Voice& v) { return !v.sound; });
    if (free != voices_.end()) *free = {&sound, 0, loop, loop ? kMusicVolume : kEffectVolume, source};
    SDL_UnlockAudioDevice(device_);
    return free != voices_.end();
}

void MixerAudio::Play(const void* source, const AudioClip& clip, bool loop) {
    if (!device_) return;
    if (loop) {
        Stop(source);
        if (!StartLoop(source, clip.Name())) pendingLoops_.Wait(source, clip.Name());
        return;
    }
    if (Start(source, *sounds_->SoundFor(clip.Name(), true), false)) ++oneShots_;
}

void MixerAudio::Update() {
    // The first frame has been shown by the second call; now the silent machine's sound goes.
    if (silentToQuit_ && ++updates_ == 2) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        silentToQuit_ = false;
    }
    DropDeviceThatNeverWaits();
    if (!sounds_) return;
    sounds_->Step();
    pendingLoops_.StartReady([this](const void* source, const std::string& clip) { return StartLoop(source, clip); });
}

bool MixerAudio::StartLoop(const void* source, const std::string& clip) {
    const Sound* sound = sounds_->SoundFor(clip, false);
    if (!sound) return false;
    Start(source, *sound, true);
    return true;
}

void MixerAudio::Stop(const void* source) {
    if (!device_) return;
    pendingLoops_.Forget(source);
    SDL_LockAudioDevice(device_);
    for (Voice& v : voices_)
        if (v.sound && v.loop && v.source == source) v.sound = nullptr;
    SDL_UnlockAudioDevice(device_);
}

bool MixerAudio::Looping(const void* source) const {
    if (pendingLoops_.Waiting(source)) return true;
    SDL_LockAudioDevice(device_);
    bool playing = std::any_of(voices_.begin(), voices_.end(),
                               [&](const Voice& v) { return v.sound && v.loop && v.source == source; });
    SDL_UnlockAudioDevice(device_);
    return playing;
}
