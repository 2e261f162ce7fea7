#pragma once
// Loops asked for before their clip could sound (the music while it is still being made, or
// before a browser lets the page make sound), kept by the source that asked, and started once
// they can be. A source asks again or stops: what it asked for before is forgotten.
#include <iterator>
#include <map>
#include <string>

class PendingLoops {
public:
    void Wait(const void* source, const std::string& clip) { pending_[source] = clip; }
    void Forget(const void* source) { pending_.erase(source); }
    bool Waiting(const void* source) const { return pending_.count(source) != 0; }
    // start(source, clip) starts the loop if it can and says whether it did; those started
    // are no longer waiting.
    template <class Start>
    void StartReady(Start start) {
        for (auto it = pending_.begin(); it != pending_.end();)
            it = start(it->first, it->second) ? pending_.erase(it) : std::next(it);
    }

private:
    std::map<const void*, std::string> pending_;
};
