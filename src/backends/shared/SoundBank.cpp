/*
 * Makes clips from a queue and keeps them by name, either on a worker thread or one per Step call.
 * The worker and SoundFor share the queue, the finished sounds and the name in progress under one
 * mutex, and each finished clip wakes the waiters. SoundFor makes a clip itself when nothing else
 * is going to.
 */
#include "backends/shared/SoundBank.h"

#include <algorithm>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {
void GiveBackFreedPages() {
#if defined(__GLIBC__)
    // The music's working buffers are freed; their pages go back rather than stay ours.
    malloc_trim(0);
#endif
}
}  // namespace

SoundBank::SoundBank(bool threaded, bool music) : threaded_(threaded) {
    toMake_ = synth::EffectNames();
    if (music) toMake_.push_back(synth::kMusicClip);
    // Started last, since the worker reads the queue at once.
    if (threaded_) worker_ = std::thread([this] { Synthesise(); });
}

SoundBank::~SoundBank() {
    if (!worker_.joinable()) return;
    {
        std::lock_guard<std::mutex> hold(lock_);
        stopping_ = true;
    }
    // The stop flag is read between clips, so this can wait for one whole clip to finish.
    worker_.join();
}

SoundBank::Sound SoundBank::Make(const std::string& name) {
    if (name == synth::kMusicClip) return {synth::Music(), synth::kRate / synth::kMusicRate};
    return {synth::Effect(name), 1};
}

void SoundBank::Synthesise() {
    for (;;) {
        std::string name;
        {
            std::lock_guard<std::mutex> hold(lock_);
            if (stopping_ || toMake_.empty()) break;
            name = toMake_.front();
            toMake_.erase(toMake_.begin());
            // Set under the same lock that takes the name off the queue, so Queued never misses a
            // clip in between.
            making_ = name;
        }
        // Made without the lock, so a SoundFor call that does not wait returns promptly.
        Sound sound = Make(name);
        {
            std::lock_guard<std::mutex> hold(lock_);
            sounds_[name] = std::move(sound);
            making_.clear();
        }
        made_.notify_all();
    }
    {
        std::lock_guard<std::mutex> hold(lock_);
        making_.clear();
        // After an early stop this makes Queued false, which releases anyone waiting for a clip
        // that will not come.
        toMake_.clear();
    }
    made_.notify_all();
    GiveBackFreedPages();
}

bool SoundBank::Step() {
    if (threaded_ || toMake_.empty()) return false;
    std::string name = toMake_.front();
    toMake_.erase(toMake_.begin());
    if (!sounds_.count(name)) sounds_[name] = Make(name);
    if (toMake_.empty()) GiveBackFreedPages();
    return true;
}

// With a worker running, the caller must hold lock_.
bool SoundBank::Queued(const std::string& name) const {
    return making_ == name || std::find(toMake_.begin(), toMake_.end(), name) != toMake_.end();
}

const SoundBank::Sound* SoundBank::SoundFor(const std::string& name, bool wait) {
    std::unique_lock<std::mutex> hold(lock_);
    if (!sounds_.count(name) && Queued(name)) {
        if (!wait) return nullptr;
        if (threaded_) made_.wait(hold, [&] { return sounds_.count(name) > 0 || !Queued(name); });
    }
    if (auto it = sounds_.find(name); it != sounds_.end()) return &it->second;
    // A clip not made yet without threads, or one nobody asked for (a name of no known
    // clip), is made here, once.
    toMake_.erase(std::remove(toMake_.begin(), toMake_.end(), name), toMake_.end());
    // The pointer outlives the lock because map entries do not move when others are added.
    return &(sounds_[name] = Make(name));
}
