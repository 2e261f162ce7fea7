#pragma once
// Resumable routines: C++20 coroutines stepped once per frame by the engine's scheduler.
//
//   Routine GameManager::Load(std::string name) {
//       co_await Seconds(0.05);          // resumes on the first frame at least 0.05 s later
//       co_await Until([this] { return loaded; });
//       co_await FadeOut();              // starts it and resumes when it has ended
//   }
//
// Starting a routine runs its first step at once, up to its first wait. A wait for time, a
// frame or a condition ends no earlier than the next frame; awaiting a child goes on in the
// frame the child ends (at once if it ends in its first step), and a cadence's step whose
// time has come goes on at once. A routine belongs to the component that started it and ends
// when that component's object is destroyed or deactivated, or when it is stopped.
//
// Lifetimes nest: a routine awaited by another is its child. Stopping the parent stops the
// child first. A child that fails throws its failure out of the parent's co_await. A stop
// asked for while a routine runs (by its own child's first step, say) ends it at its next
// co_await, which it never goes past, even where that co_await would not wait; a child it
// would await there is never started. What must happen however a routine ends (a fader
// shown at its start) goes in a Finally at the top of its body: the guard runs when the body
// ends, fails, or is stopped.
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
        std::exception_ptr childError;  // the awaited child's failure, thrown on resuming

        Routine get_return_object() { return Routine{std::coroutine_handle<promise_type>::from_promise(*this)}; }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept { error = std::current_exception(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine(Routine&& other) noexcept
        : handle_(std::exchange(other.handle_, {})), caller_(std::exchange(other.caller_, {})) {}
    Routine& operator=(Routine&& other) noexcept;
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine();

    Handle Release() { return std::exchange(handle_, {}); }

    // Awaiting a routine starts it as the caller's child (same owner) and resumes the caller
    // in the same frame that it ends; its failure is rethrown here.
    bool await_ready() const noexcept { return false; }
    bool await_suspend(Handle caller);
    void await_resume();

private:
    explicit Routine(Handle handle) : handle_(handle) {}
    Handle handle_;
    Handle caller_;  // set while this routine is being awaited
};

// Runs its step when it goes out of scope: at the end of the routine body, on a failure, or
// when the routine is stopped (destroying a suspended routine destroys its locals).
//   fader->SetActive(true);
//   Finally hidden([this] { fader->SetActive(false); });
class Finally {
public:
    explicit Finally(std::function<void()> step) : step_(std::move(step)) {}
    Finally(const Finally&) = delete;
    Finally& operator=(const Finally&) = delete;
    ~Finally();

private:
    std::function<void()> step_;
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

// Steps that keep to a period of game time however long the frames are. A routine awaits
// Next() after each step; where frames are longer than the period, every step that fell due
// within one is taken in that frame, one after another, so n steps always take n periods:
//
//   Cadence cadence(fadeSpeed);
//   while (alpha < 1) {
//       alpha += 0.04f;
//       co_await cadence.Next();   // waits for the next step's time, or goes on if it has come
//   }
//
// The periods count from the first Next(). A period of 0 or less gives one step a frame.
class Cadence {
public:
    explicit Cadence(double period) : period_(period) {}

    struct Step {
        Cadence& cadence;
        bool await_ready() const noexcept { return false; }
        bool await_suspend(Routine::Handle caller);
        void await_resume() const noexcept {}
    };
    Step Next() { return Step{*this}; }

private:
    double period_;
    double start_ = 0;
    std::uint64_t steps_ = 0;  // periods begun since start_
};

class Scheduler {
public:
    Scheduler() = default;
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;
    ~Scheduler();

    // Runs the first step at once. Returns a null handle when the routine ended in that step.
    RoutineHandle Start(Routine routine, Component* owner);
    // A running routine (one stopping itself or its caller) ends at its next suspension.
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
    friend class Cadence;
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
    // A failed routine's error goes to the caller waiting for it, else to the log.
    void HandOnFailure(Entry& entry, std::uint64_t id);
    // Destroys the routine and, first, the child it waits for.
    void Destroy(std::uint64_t id);
    bool StopRequested(std::uint64_t id) const;
    Component* OwnerOf(std::uint64_t id) const;

    std::map<std::uint64_t, Entry> entries_;
    std::vector<std::uint64_t> stepping_;  // scratch list of one step's routines
    std::uint64_t nextId_ = 1;
    double now_ = 0;
    std::uint64_t frame_ = 0;
};
