#pragma once
// Resumable routines: C++20 coroutines stepped once per frame by the engine's scheduler.
//
//   Routine BoardManager::ShiftTilesDown(int x, int yStart) {
//       IsShifting = true;
//       co_await Seconds(0.05);          // resumes on the first frame at least 0.05 s later
//       co_await Until([] { return !IsShifting; });
//       co_await SomeOtherRoutine();     // starts it and resumes when it has ended
//   }
//
// Starting a routine runs its first step at once, up to its first wait. Every wait ends no
// earlier than the next frame. A routine belongs to the component that started it and ends
// when that component's object is destroyed or deactivated, or when it is stopped.
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "engine/Coroutine.h"

class Component;
class Scheduler;

struct RoutineHandle {
    std::uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
    friend bool operator==(RoutineHandle, RoutineHandle) = default;
};

struct RoutineWait {
    enum class Kind { NextFrame, Seconds, Until, Child, Finished };
    Kind kind = Kind::NextFrame;
    std::uint64_t frame = 0;  // the frame in which the wait began
    double deadline = 0;      // game time, for Seconds
    std::function<bool()> condition;
    std::uint64_t other = 0;  // the routine waited for
};

class Routine {
public:
    struct promise_type {
        Scheduler* scheduler = nullptr;
        std::uint64_t id = 0;
        RoutineWait wait;
        std::exception_ptr error;

        Routine get_return_object() { return Routine{std::coroutine_handle<promise_type>::from_promise(*this)}; }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept { error = std::current_exception(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Routine& operator=(Routine&& other) noexcept;
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine();

    Handle Release() { return std::exchange(handle_, {}); }

    // Awaiting a routine starts it beside the caller (same owner) and resumes the caller in the
    // same frame that it ends.
    bool await_ready() const noexcept { return false; }
    bool await_suspend(Handle caller);
    void await_resume() const noexcept {}

private:
    explicit Routine(Handle handle) : handle_(handle) {}
    Handle handle_;
};

// Wait a span of game time.
struct Seconds {
    double seconds;
    explicit Seconds(double s) : seconds(s) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle caller) const;
    void await_resume() const noexcept {}
};

// Wait one frame.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle caller) const;
    void await_resume() const noexcept {}
};

// Wait until a condition holds, tested once per frame from the next frame on.
struct Until {
    std::function<bool()> condition;
    explicit Until(std::function<bool()> c) : condition(std::move(c)) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle caller);
    void await_resume() const noexcept {}
};

// Wait until another, already started routine has ended (or was stopped).
struct Finished {
    RoutineHandle routine;
    explicit Finished(RoutineHandle r) : routine(r) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle caller) const;
    void await_resume() const noexcept {}
};

class Scheduler {
public:
    Scheduler() = default;
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;
    ~Scheduler();

    // Runs the first step at once. Returns a null handle when the routine ended in that step.
    RoutineHandle Start(Routine routine, Component* owner);
    void Stop(RoutineHandle routine);
    void StopAll(const Component* owner);
    void StopEverything();
    bool IsRunning(RoutineHandle routine) const;
    std::size_t Count() const { return entries_.size(); }

    // The frame begins: waits started from now on (by input, by OnFrame) count from here.
    void BeginFrame(double now, std::uint64_t frame) {
        now_ = now;
        frame_ = frame;
    }
    // Resumes, in start order, every routine whose wait is over.
    void Step(double now, std::uint64_t frame);
    double Now() const { return now_; }
    std::uint64_t Frame() const { return frame_; }

private:
    friend class Routine;
    struct Entry {
        Routine::Handle handle;
        Component* owner = nullptr;
        std::uint64_t parent = 0;
        bool running = false;
        bool stopRequested = false;
    };

    std::uint64_t Register(Routine::Handle handle, Component* owner, std::uint64_t parent);
    bool IsReady(Entry& entry);
    // Resumes one routine; a routine that ends resumes the caller that awaited it.
    void Resume(std::uint64_t id);
    void Destroy(std::uint64_t id);
    Component* OwnerOf(std::uint64_t id) const;

    std::map<std::uint64_t, Entry> entries_;
    std::vector<std::uint64_t> stepping_;  // scratch list of one step's routines
    std::uint64_t nextId_ = 1;
    double now_ = 0;
    std::uint64_t frame_ = 0;
};
