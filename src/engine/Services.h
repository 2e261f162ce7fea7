#pragma once
// What the engine asks of the platform besides frames and events. Each back end supplies its
// own; the headless one records what was asked so that tests can look.
#include <functional>
#include <optional>
#include <string>

class AudioClip;

class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    // source identifies the playing voice so that it can be stopped.
    virtual void Play(const void* source, const AudioClip& clip, bool loop) = 0;
    virtual void Stop(const void* source) = 0;
};

class LinkOpener {
public:
    virtual ~LinkOpener() = default;
    virtual void Open(const std::string& url) = 0;
};

// A question whose answer is a short line of text (a player's name), asked the platform's way
// (a phone's own prompt). answer gets the text, or nothing when the player cancelled.
class TextPrompt {
public:
    virtual ~TextPrompt() = default;
    virtual void Ask(const std::string& question, const std::string& initial,
                     std::function<void(std::optional<std::string>)> answer) = 0;
};
