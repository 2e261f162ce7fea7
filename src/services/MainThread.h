#pragma once
// Service SDKs answer on threads of their own; the game's handlers change game state without
// locks and so must run on the main thread. Everything a service reports comes through here:
// it is queued on the engine and runs at the start of the next frame.
#include <functional>
#include <utility>

#include "engine/Engine.h"

namespace services {

// Callable from any thread. With no engine running there is nobody to tell: the call is dropped.
inline void OnMainThread(std::function<void()> fn) {
    if (Engine::Exists()) Engine::Current().Post(std::move(fn));
}

// Wraps a completion callback so that, whichever thread calls it, it runs on the main thread.
template <class... Args>
std::function<void(Args...)> Marshalled(std::function<void(Args...)> callback) {
    return [callback = std::move(callback)](Args... args) {
        OnMainThread([callback, args...] {
            if (callback) callback(args...);
        });
    };
}

}  // namespace services
