#pragma once
// Service SDKs answer on threads of their own; the game's handlers change game state without
// locks and so must run on the main thread. Everything a service reports comes through the
// engine's main-thread queue and runs at the start of the next frame. The way to the queue
// is taken on the main thread, when a request is made or an ad is created; a report from an
// SDK thread then never asks which engine is running, and one that comes after the engine
// has gone is dropped.
#include <functional>
#include <utility>

#include "engine/Engine.h"
#include "engine/TaskQueue.h"

namespace services {

// Main thread. With no engine running there is nobody to tell: posts through it are dropped.
inline MainThreadHandle MainThreadQueue() {
    return Engine::Exists() ? Engine::Current().MainThread() : MainThreadHandle{};
}

// Wraps a completion callback (on the main thread) so that, whichever thread calls it, it
// runs on the main thread.
template <class... Args>
std::function<void(Args...)> Marshalled(std::function<void(Args...)> callback) {
    return [callback = std::move(callback), mainThread = MainThreadQueue()](Args... args) {
        mainThread.Post([callback, args...] {
            if (callback) callback(args...);
        });
    };
}

}  // namespace services
