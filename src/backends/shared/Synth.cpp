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

// A note as it sounds, sample by sample from its start: a quick attack and an exponential
// fade. The held clips add it into a track; the streamed music, a block at a time.
struct NoteSound {
    Note n;
    float rate;
    std::size_t first, count;
    std::size_t i = 0;  // the next sample
    float phase = 0;
    std::uint32_t noise;
    float l, r;
    // The fade, exp(-4 * progress), kept as a product: the music is made as it plays, and
    // an exp for every note's every sample was a good part of its cost.
    float fade = 1, fadeStep;
    NoteSound(const Note& note, int sampleRate)
        : n(note), rate(static_cast<float>(sampleRate)), first(static_cast<std::size_t>(note.start * rate)),
          count(static_cast<std::size_t>(note.length * rate)), noise(0x1234567u + static_cast<std::uint32_t>(first)),
          l(std::sqrt((1 - note.pan) * 0.5f)), r(std::sqrt((1 + note.pan) * 0.5f)),
          fadeStep(std::exp(-4.0f / static_cast<float>(std::max<std::size_t>(count, 1)))) {}
    bool Done() const { return i >= count; }
    float Next() {
        float time = static_cast<float>(i) / rate;
        float progress = static_cast<float>(i) / static_cast<float>(count);
        ++i;
        // pow(1, x) is exactly 1: a note that does not slide skips it.
        float hz = n.fromHz == n.toHz ? n.fromHz : n.fromHz * std::pow(n.toHz / n.fromHz, progress);
        if (n.vibrato > 0) hz *= std::pow(2.0f, n.vibrato * std::sin(kTau * 5.5f * time) / 12.0f);
        phase += hz / rate;
        float envelope = std::min(1.0f, time / n.attack) * fade * (1 - progress);
        fade *= fadeStep;
        return Oscillate(n.wave, phase, noise) * envelope * n.volume;
    }
};

void Play(Track& t, const Note& n) {
    NoteSound sound(n, t.rate);
    while (!sound.Done()) {
        std::size_t at = sound.first + sound.i;
        if (at >= t.Size()) {
            if (!t.loops) break;
            at %= t.Size();
        }
        float v = sound.Next();
        t.left[at] += v * sound.l;
        t.right[at] += v * sound.r;
    }
}

// A gentle limiter instead of hard clipping.
std::int16_t ToSample(float v) { return static_cast<std::int16_t>(std::lround(std::tanh(v) * 30000.0f)); }

Samples ToSamples(const Track& t) {
    Samples out;
    out.reserve(t.Size() * 2);
    for (std::size_t i = 0; i < t.Size(); ++i) {
        out.push_back(ToSample(t.left[i]));
        out.push_back(ToSample(t.right[i]));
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

namespace {
constexpr float kBeat = 60.0f / 112.0f;
constexpr int kBars = 8;
constexpr float kMusicSeconds = kBeat * 4 * kBars;

// A cheerful loop in C major at 112 beats a minute: I–vi–IV–V twice over, with a plucked
// bass, soft chords, a bell melody and a light hi-hat. In the order they are mixed.
std::vector<Note> MusicNotes() {
    std::vector<Note> notes;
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
            notes.push_back({at, kBeat * 0.9f, Hz(bassNote), Hz(bassNote), 0.3f, Wave::Triangle, 0.004f});
            for (int voice : {0, thirds[bar], 7})
                notes.push_back({at + kBeat * 0.5f, kBeat * 0.45f, Hz(root + 12 + voice), Hz(root + 12 + voice), 0.055f, Wave::Square,
                                 0.01f, voice == 7 ? 0.35f : -0.35f});
            notes.push_back({at + kBeat * 0.5f, 0.05f, 8000, 8000, 0.035f, Wave::Noise, 0.001f, 0.2f});
            if (beat % 2 == 0) notes.push_back({at, 0.12f, 120, 45, 0.35f, Wave::Sine, 0.002f});
        }
        for (int i = 0; i < 4; ++i) {
            int note = melody[(bar * 4 + i) % 32];
            float at = barStart + static_cast<float>(i) * kBeat;
            notes.push_back({at, kBeat * 1.6f, Hz(note), Hz(note), 0.13f, Wave::Sine, 0.004f, 0.1f, 0.08f});
            notes.push_back({at, kBeat * 0.8f, Hz(note + 12), Hz(note + 12), 0.04f, Wave::Sine, 0.002f, 0.1f});
        }
    }
    return notes;
}
}  // namespace

Samples Music() {
    Track t(kMusicSeconds, true, kMusicRate);
    for (const Note& note : MusicNotes()) Play(t, note);
    return ToSamples(t);
}

// The loop played over and over from its start: each note's sound is made as its time comes,
// each time round, and the notes that run past the loop's end sound on into its start (from
// the very first time, as in the held loop, whose end wraps into its start).
struct MusicStream::Playing {
    std::vector<Note> notes = MusicNotes();
    std::int64_t loop = static_cast<std::int64_t>(Track(kMusicSeconds, true, kMusicRate).Size());
    std::int64_t at = 0;                 // the next frame, counted from the first
    std::vector<std::int64_t> nextStart;  // each note's next time round, not yet sounding
    struct Sounding {
        std::size_t note;  // mixed in the notes' order, as the held loop adds them
        NoteSound sound;
        std::size_t from = 0;  // the first frame of this block it sounds in
    };
    std::vector<Sounding> sounding;

    Playing() {
        for (std::size_t n = 0; n < notes.size(); ++n) {
            NoteSound sound(notes[n], kMusicRate);
            const auto first = static_cast<std::int64_t>(sound.first), count = static_cast<std::int64_t>(sound.count);
            nextStart.push_back(first);
            if (first + count <= loop) continue;
            // Its last time round before the first, already this far into its sound.
            for (std::int64_t i = 0; i < loop - first; ++i) sound.Next();
            sounding.push_back({n, sound, 0});
        }
    }
    void Start(std::size_t n, std::size_t from) {
        auto place = std::find_if(sounding.begin(), sounding.end(), [&](const Sounding& s) { return s.note > n; });
        sounding.insert(place, {n, NoteSound(notes[n], kMusicRate), from});
        nextStart[n] += loop;
    }
};

MusicStream::MusicStream() : playing_(std::make_unique<Playing>()) {}
MusicStream::~MusicStream() = default;

void MusicStream::Next(std::int16_t* out, std::size_t frames) {
    Playing& p = *playing_;
    const std::int64_t end = p.at + static_cast<std::int64_t>(frames);
    // The notes that start within these frames join those still sounding, in the notes' order.
    for (std::size_t n = 0; n < p.notes.size(); ++n)
        if (p.nextStart[n] < end) p.Start(n, static_cast<std::size_t>(p.nextStart[n] - p.at));
    // Note by note, in their order, into a sum for each frame: the very sums of the held loop.
    left_.assign(frames, 0.0f);
    right_.assign(frames, 0.0f);
    for (auto& s : p.sounding) {
        for (std::size_t f = s.from; f < frames && !s.sound.Done(); ++f) {
            float v = s.sound.Next();
            left_[f] += v * s.sound.l;
            right_[f] += v * s.sound.r;
        }
        s.from = 0;
    }
    for (std::size_t f = 0; f < frames; ++f) {
        *out++ = ToSample(left_[f]);
        *out++ = ToSample(right_[f]);
    }
    p.sounding.erase(std::remove_if(p.sounding.begin(), p.sounding.end(), [](const auto& s) { return s.sound.Done(); }),
                     p.sounding.end());
    p.at = end;
}

}  // namespace synth
