#pragma once
// Audio clips and sources. A source plays its clip through the back end's audio output; the
// headless back end records what played.
#include <string>

#include "engine/Component.h"

class AudioClip {
public:
    explicit AudioClip(std::string name) : name_(std::move(name)) {}
    const std::string& Name() const { return name_; }
    // The one clip of this name for the whole run.
    static const AudioClip* Named(const std::string& name);

private:
    std::string name_;
};

class AudioSource : public Clonable<AudioSource> {
public:
    const AudioClip* clip = nullptr;
    bool loop = false;

    void Play();
    void Stop();
    bool IsPlaying() const { return playing_; }
    void OnDestroyed() override { Stop(); }

private:
    bool playing_ = false;
};
