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

MixerAudio::MixerAudio(OpenWhen when) {
    if (when == OpenWhen::Now)
        Open();
    else
        openDue_ = true;
}

void MixerAudio::Open() {
    openDue_ = false;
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
    sounds_ = std::make_unique<SoundBank>(kWorkerThreads, false);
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
    bool any = audio.music_.stream != nullptr;
    for (const Voice& v : audio.voices_) any = any || v.sound;
    if (!any) return;
    // Sums in 32 bits and clips once, so loud moments do not clip voice by voice.
    static thread_local std::vector<std::int32_t> sum;
    sum.assign(count, 0);
    if (audio.music_.stream) MixMusic(audio.music_, sum.data(), count / 2);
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

void MixerAudio::MixMusic(MusicVoice& m, std::int32_t* sum, std::size_t frames) {
    constexpr int stride = synth::kRate / synth::kMusicRate;
    constexpr std::int32_t blend = 65536 / stride;
    // About 46 ms of our frames at a time: a few milliseconds of the device thread's work.
    constexpr std::size_t kBlockFrames = 1024;
    auto take = [&m](std::int16_t* frame) {
        if (m.next * 2 >= m.made.size()) {
            m.made.resize(kBlockFrames * 2);
            m.stream->Next(m.made.data(), kBlockFrames);
            m.next = 0;
        }
        frame[0] = m.made[m.next * 2];
        frame[1] = m.made[m.next * 2 + 1];
        ++m.next;
    };
    if (!m.begun) {
        take(m.from);
        take(m.to);
        m.begun = true;
    }
    for (std::size_t i = 0; i < frames; ++i) {
        const std::int32_t weight = m.step * blend;
        for (std::size_t c = 0; c < 2; ++c) {
            std::int32_t a = m.from[c], b = m.to[c];
            std::int32_t value = a + static_cast<std::int32_t>((static_cast<std::int64_t>(b - a) * weight) >> 16);
            sum[i * 2 + c] += value * m.volume;
        }
        if (++m.step == stride) {
            m.step = 0;
            m.from[0] = m.to[0];
            m.from[1] = m.to[1];
            take(m.to);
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
    if (openDue_ && loop) pendingLoops_.Wait(source, clip.Name());
    if (!device_) return;
    if (loop) {
        Stop(source);
        if (!StartLoop(source, clip.Name())) pendingLoops_.Wait(source, clip.Name());
        return;
    }
    if (Start(source, *sounds_->SoundFor(clip.Name(), true), false)) ++oneShots_;
}

void MixerAudio::Update() {
    if (openDue_) {
        // The first frame has been shown by the second call.
        if (++updates_ < 2) return;
        updates_ = 0;
        Open();
        if (!device_) pendingLoops_ = PendingLoops();
    }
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
    if (clip == synth::kMusicClip) {
        // Made before the lock, so the device's thread waits for none of it.
        MusicVoice music{std::make_unique<synth::MusicStream>(), source, kMusicVolume, {}, 0, {}, {}, 0, false};
        music.made.reserve(2048);
        SDL_LockAudioDevice(device_);
        std::swap(music_, music);
        SDL_UnlockAudioDevice(device_);
        return true;
    }
    const Sound* sound = sounds_->SoundFor(clip, false);
    if (!sound) return false;
    Start(source, *sound, true);
    return true;
}

void MixerAudio::Stop(const void* source) {
    pendingLoops_.Forget(source);
    if (!device_) return;
    MusicVoice stopped;
    SDL_LockAudioDevice(device_);
    for (Voice& v : voices_)
        if (v.sound && v.loop && v.source == source) v.sound = nullptr;
    if (music_.stream && music_.source == source) std::swap(music_, stopped);
    SDL_UnlockAudioDevice(device_);
}

bool MixerAudio::Looping(const void* source) const {
    if (pendingLoops_.Waiting(source)) return true;
    SDL_LockAudioDevice(device_);
    bool playing = (music_.stream && music_.source == source) ||
                   std::any_of(voices_.begin(), voices_.end(), [&](const Voice& v) { return v.sound && v.loop && v.source == source; });
    SDL_UnlockAudioDevice(device_);
    return playing;
}
