#pragma once
// A list of callbacks invoked together: a button's click, for one.
#include <functional>
#include <vector>

class CallbackList {
public:
    void Add(std::function<void()> listener) { listeners_.push_back(std::move(listener)); }
    void Clear() { listeners_.clear(); }
    std::size_t Count() const { return listeners_.size(); }
    void Invoke() const {
        // A listener may change the list (or load a scene): call a copy.
        auto listeners = listeners_;
        for (auto& listener : listeners)
            if (listener) listener();
    }

private:
    std::vector<std::function<void()>> listeners_;
};
