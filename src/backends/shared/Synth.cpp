#include "backends/shared/Synth.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace synth {
namespace {
constexpr float kTau = 2 * std::numbers::pi_v<float>;

// Two channels of floats, mixed into and converted at the end.
struct Track {
    int rate;
    std::vector<float> left, right;
    bool loops;  // a note running past the end goes on at the start
    explicit Track(float seconds, bool loops = false, int rate = kRate)
        : rate(rate), left(static_cast<std::size_t>(seconds * static_cast<float>(rate)), 0.0f), right(left.size(), 0.0f),
          loops(loops) {}
    std::size_t Size() const { return left.size(); }
};

float Hz(int midiNote) { return 440.0f * std::pow(2.0f, static_cast<float>(midiNote - 69) / 12.0f); }

enum class Wave { Sine, Triangle, Square, Noise };

float Oscillate(Wave wave, float phase, std::uint32_t& noise) {
    switch (wave) {
        case Wave::Sine: return std::sin(kTau * phase);
        case Wave::Triangle: return 4 * std::fabs(phase - std::floor(phase + 0.5f)) - 1;
        case Wave::Square: return phase - std::floor(phase) < 0.5f ? 0.6f : -0.6f;
        case Wave::Noise:
            noise = noise * 1664525u + 1013904223u;
            return static_cast<float>(noise >> 8) / static_cast<float>(1u << 23) - 1;
    }
    return 0;
}

struct Note {
    float start;        // seconds
    float length;       // seconds
    float fromHz, toHz;  // a slide when they differ
    float volume;
    Wave wave = Wave::Sine;
    float attack = 0.005f;
    float pan = 0;      // -1 left .. 1 right
    float vibrato = 0;  // depth in semitones
};

// Adds a note with a quick attack and an exponential fade.
void Play(Track& t, const Note& n) {
    const float rate = static_cast<float>(t.rate);
    auto first = static_cast<std::size_t>(n.start * rate);
    auto count = static_cast<std::size_t>(n.length * rate);
    float phase = 0;
    std::uint32_t noise = 0x1234567u + static_cast<std::uint32_t>(first);
    float l = std::sqrt((1 - n.pan) * 0.5f), r = std::sqrt((1 + n.pan) * 0.5f);
    for (std::size_t i = 0; i < count; ++i) {
        std::size_t at = first + i;
        if (at >= t.Size()) {
            if (!t.loops) break;
            at %= t.Size();
        }
        float time = static_cast<float>(i) / rate;
        float progress = static_cast<float>(i) / static_cast<float>(count);
        // pow(1, x) is exactly 1: a note that does not slide skips it.
        float hz = n.fromHz == n.toHz ? n.fromHz : n.fromHz * std::pow(n.toHz / n.fromHz, progress);
        if (n.vibrato > 0) hz *= std::pow(2.0f, n.vibrato * std::sin(kTau * 5.5f * time) / 12.0f);
        phase += hz / rate;
        float envelope = std::min(1.0f, time / n.attack) * std::exp(-4.0f * progress) * (1 - progress);
        float v = Oscillate(n.wave, phase, noise) * envelope * n.volume;
        t.left[at] += v * l;
        t.right[at] += v * r;
    }
}

Samples ToSamples(const Track& t) {
    Samples out;
    out.reserve(t.Size() * 2);
    for (std::size_t i = 0; i < t.Size(); ++i) {
        for (float v : {t.left[i], t.right[i]}) {
            float soft = std::tanh(v);  // a gentle limiter instead of hard clipping
            out.push_back(static_cast<std::int16_t>(std::lround(soft * 30000.0f)));
        }
    }
    return out;
}

void Chime(Track& t, float start, int midi, float length, float volume, float pan = 0) {
    Play(t, {start, length, Hz(midi), Hz(midi), volume, Wave::Sine, 0.003f, pan});
    Play(t, {start, length * 0.6f, Hz(midi + 12), Hz(midi + 12), volume * 0.3f, Wave::Sine, 0.003f, pan});
}
}  // namespace

const std::vector<std::string>& EffectNames() {
    static const std::vector<std::string> names{"select", "swap", "clear", "use_item", "button", "buy_successed", "fail", "success",
                                                "tick"};
    return names;
}

Samples Effect(const std::string& name) {
    if (name == "select") {
        Track t(0.12f);
        Play(t, {0, 0.1f, Hz(84), Hz(88), 0.45f, Wave::Triangle, 0.002f});
        return ToSamples(t);
    }
    if (name == "swap") {
        Track t(0.22f);
        Play(t, {0, 0.2f, 300, 900, 0.35f, Wave::Triangle, 0.01f, -0.3f});
        Play(t, {0, 0.16f, 2000, 5000, 0.06f, Wave::Noise, 0.02f, 0.3f});
        return ToSamples(t);
    }
    if (name == "clear") {
        Track t(0.5f);
        const int notes[] = {79, 83, 86, 91};
        for (int i = 0; i < 4; ++i) Chime(t, 0.035f * static_cast<float>(i), notes[i], 0.4f, 0.28f, -0.4f + 0.27f * static_cast<float>(i));
        return ToSamples(t);
    }
    if (name == "use_item") {
        Track t(0.75f);
        for (int i = 0; i < 8; ++i)
            Chime(t, 0.06f * static_cast<float>(i), 72 + 2 * i + (i > 3 ? 1 : 0), 0.3f, 0.22f, i % 2 ? 0.4f : -0.4f);
        Play(t, {0, 0.7f, 200, 1600, 0.08f, Wave::Noise, 0.2f});
        return ToSamples(t);
    }
    if (name == "button") {
        Track t(0.09f);
        Play(t, {0, 0.07f, Hz(76), Hz(70), 0.5f, Wave::Sine, 0.001f});
        Play(t, {0, 0.02f, 3000, 3000, 0.08f, Wave::Noise, 0.001f});
        return ToSamples(t);
    }
    if (name == "buy_successed") {
        Track t(0.6f);
        Chime(t, 0, 83, 0.15f, 0.4f);
        Chime(t, 0.1f, 88, 0.45f, 0.4f);
        return ToSamples(t);
    }
    if (name == "fail") {
        Track t(0.55f);
        Play(t, {0, 0.22f, Hz(55), Hz(54), 0.3f, Wave::Square, 0.005f});
        Play(t, {0.22f, 0.3f, Hz(51), Hz(49), 0.3f, Wave::Square, 0.005f});
        return ToSamples(t);
    }
    if (name == "success") {
        Track t(1.2f);
        const int fanfare[] = {72, 76, 79, 84};
        for (int i = 0; i < 4; ++i) {
            float start = 0.11f * static_cast<float>(i);
            float length = i == 3 ? 0.9f : 0.2f;
            Play(t, {start, length, Hz(fanfare[i]), Hz(fanfare[i]), 0.28f, Wave::Triangle, 0.01f, 0, i == 3 ? 0.15f : 0});
            Chime(t, start, fanfare[i] + 12, length * 0.7f, 0.12f);
        }
        return ToSamples(t);
    }
    if (name == "tick") {
        // A clock's tick for the last seconds: a short wooden click, high and dry.
        Track t(0.06f);
        Play(t, {0, 0.035f, Hz(96), Hz(91), 0.3f, Wave::Triangle, 0.0005f});
        Play(t, {0, 0.012f, 4000, 2500, 0.12f, Wave::Noise, 0.0005f});
        return ToSamples(t);
    }
    Track t(0.05f);
    Play(t, {0, 0.04f, 1200, 1000, 0.25f, Wave::Sine, 0.001f});
    return ToSamples(t);
}

Samples Music() {
    // A cheerful loop in C major at 112 beats a minute: I–vi–IV–V twice over, with a
    // plucked bass, soft chords, a bell melody and a light hi-hat.
    constexpr float kBeat = 60.0f / 112.0f;
    constexpr int kBars = 8;
    Track t(kBeat * 4 * kBars, true, kMusicRate);
    const int roots[] = {48, 45, 41, 43, 48, 45, 41, 43};
    const int thirds[] = {4, 3, 4, 4, 4, 3, 4, 4};
    const int melody[] = {76, 79, 81, 79, 76, 74, 72, 74, 72, 76, 77, 76, 74, 71, 74, 79,
                          76, 79, 84, 83, 81, 79, 77, 76, 77, 81, 79, 77, 76, 74, 72, 72};
    for (int bar = 0; bar < kBars; ++bar) {
        float barStart = static_cast<float>(bar) * 4 * kBeat;
        int root = roots[bar];
        for (int beat = 0; beat < 4; ++beat) {
            float at = barStart + static_cast<float>(beat) * kBeat;
            int bassNote = root - 12 + (beat % 2 ? 7 : 0);
            Play(t, {at, kBeat * 0.9f, Hz(bassNote), Hz(bassNote), 0.3f, Wave::Triangle, 0.004f});
            for (int voice : {0, thirds[bar], 7})
                Play(t, {at + kBeat * 0.5f, kBeat * 0.45f, Hz(root + 12 + voice), Hz(root + 12 + voice), 0.055f, Wave::Square, 0.01f,
                         voice == 7 ? 0.35f : -0.35f});
            Play(t, {at + kBeat * 0.5f, 0.05f, 8000, 8000, 0.035f, Wave::Noise, 0.001f, 0.2f});
            if (beat % 2 == 0) Play(t, {at, 0.12f, 120, 45, 0.35f, Wave::Sine, 0.002f});
        }
        for (int i = 0; i < 4; ++i) {
            int note = melody[(bar * 4 + i) % 32];
            float at = barStart + static_cast<float>(i) * kBeat;
            Play(t, {at, kBeat * 1.6f, Hz(note), Hz(note), 0.13f, Wave::Sine, 0.004f, 0.1f, 0.08f});
            Play(t, {at, kBeat * 0.8f, Hz(note + 12), Hz(note + 12), 0.04f, Wave::Sine, 0.002f, 0.1f});
        }
    }
    return ToSamples(t);
}
}  // namespace synth
