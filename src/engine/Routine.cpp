#include "engine/Routine.h"

#include <string>
#include <vector>

#include "engine/Log.h"

namespace {
// Keeps 3 frames of 1/60 s from missing a 0.05 s wait by rounding.
constexpr double kWaitTolerance = 1e-9;
}  // namespace

Routine& Routine::operator=(Routine&& other) noexcept {
    if (this != &other) {
        if (handle_) handle_.destroy();
        handle_ = std::exchange(other.handle_, {});
    }
    return *this;
}

Routine::~Routine() {
    if (handle_) handle_.destroy();
}

bool Routine::await_suspend(Handle caller) {
    auto& promise = caller.promise();
    Scheduler* scheduler = promise.scheduler;
    if (scheduler->StopRequested(promise.id)) {
        // A caller asked to stop goes no further than this co_await: the child is destroyed
        // unstarted, and the caller once it has suspended here.
        if (handle_) std::exchange(handle_, {}).destroy();
        return true;
    }
    caller_ = caller;
    std::uint64_t child = scheduler->Register(Release(), scheduler->OwnerOf(promise.id), promise.id);
    promise.wait = RoutineWait{RoutineWait::Kind::Child, scheduler->frame_, 0, {}, child};
    scheduler->Resume(child);
    // A child that ended in its first step lets the caller go on without suspending, unless
    // that step stopped the caller: then it suspends here and is destroyed.
    return scheduler->entries_.contains(child) || scheduler->StopRequested(promise.id);
}

void Routine::await_resume() {
    if (!caller_) return;
    if (auto error = std::exchange(caller_.promise().childError, nullptr)) std::rethrow_exception(error);
}

Finally::~Finally() {
    if (!step_) return;
    try {
        step_();
    } catch (const std::exception& e) {
        Log::Error(std::string("A routine's closing step failed: ") + e.what());
    } catch (...) {
        Log::Error("A routine's closing step failed");
    }
}

void Seconds::await_suspend(Routine::Handle caller) const {
    auto& promise = caller.promise();
    Scheduler* s = promise.scheduler;
    promise.wait = RoutineWait{RoutineWait::Kind::Seconds, s->Frame(), s->Now() + seconds, {}, 0};
}

void NextFrame::await_suspend(Routine::Handle caller) const {
    auto& promise = caller.promise();
    promise.wait = RoutineWait{RoutineWait::Kind::NextFrame, promise.scheduler->Frame(), 0, {}, 0};
}

void Until::await_suspend(Routine::Handle caller) {
    auto& promise = caller.promise();
    promise.wait = RoutineWait{RoutineWait::Kind::Until, promise.scheduler->Frame(), 0, std::move(condition), 0};
}

void Finished::await_suspend(Routine::Handle caller) const {
    auto& promise = caller.promise();
    promise.wait = RoutineWait{RoutineWait::Kind::Finished, promise.scheduler->Frame(), 0, {}, routine.id};
}

bool Cadence::Step::await_suspend(Routine::Handle caller) {
    auto& promise = caller.promise();
    Scheduler* s = promise.scheduler;
    Cadence& c = cadence;
    if (c.steps_++ == 0) c.start_ = s->Now();
    if (c.period_ <= 0) {
        promise.wait = RoutineWait{RoutineWait::Kind::NextFrame, s->Frame(), 0, {}, 0};
        return true;
    }
    // Counted from the start rather than added up, so that no rounding creeps in.
    const double due = c.start_ + c.period_ * static_cast<double>(c.steps_);
    // Its time has come: no wait, unless the routine was asked to stop; then it suspends
    // here and is destroyed.
    if (due <= s->Now() + kWaitTolerance) return s->StopRequested(promise.id);
    promise.wait = RoutineWait{RoutineWait::Kind::Seconds, s->Frame(), due, {}, 0};
    return true;
}

Scheduler::~Scheduler() { StopEverything(); }

std::uint64_t Scheduler::Register(Routine::Handle handle, Component* owner, std::uint64_t parent) {
    std::uint64_t id = nextId_++;
    handle.promise().scheduler = this;
    handle.promise().id = id;
    handle.promise().wait.frame = frame_;
    entries_.emplace(id, Entry{handle, owner, parent});
    return id;
}

Component* Scheduler::OwnerOf(std::uint64_t id) const {
    auto it = entries_.find(id);
    return it == entries_.end() ? nullptr : it->second.owner;
}

RoutineHandle Scheduler::Start(Routine routine, Component* owner) {
    Routine::Handle handle = routine.Release();
    if (!handle) return {};
    std::uint64_t id = Register(handle, owner, 0);
    Resume(id);
    return entries_.contains(id) ? RoutineHandle{id} : RoutineHandle{};
}

bool Scheduler::IsRunning(RoutineHandle routine) const { return routine && entries_.contains(routine.id); }

bool Scheduler::StopRequested(std::uint64_t id) const {
    auto it = entries_.find(id);
    return it != entries_.end() && it->second.stopRequested;
}

void Scheduler::Stop(RoutineHandle routine) {
    auto it = entries_.find(routine.id);
    if (it == entries_.end()) return;
    if (it->second.running) {
        it->second.stopRequested = true;  // destroyed once it suspends
    } else {
        Destroy(routine.id);
    }
}

void Scheduler::StopAll(const Component* owner) {
    std::vector<std::uint64_t> ids;
    for (auto& [id, entry] : entries_)
        if (entry.owner == owner) ids.push_back(id);
    for (auto id : ids) Stop(RoutineHandle{id});
}

void Scheduler::StopEverything() {
    std::vector<std::uint64_t> ids;
    for (auto& [id, entry] : entries_) ids.push_back(id);
    for (auto id : ids) Stop(RoutineHandle{id});
}

bool Scheduler::IsReady(Entry& entry) {
    RoutineWait& wait = entry.handle.promise().wait;
    if (wait.frame >= frame_) return false;
    switch (wait.kind) {
        case RoutineWait::Kind::NextFrame: return true;
        case RoutineWait::Kind::Seconds: return now_ >= wait.deadline - kWaitTolerance;
        case RoutineWait::Kind::Until: return !wait.condition || wait.condition();
        case RoutineWait::Kind::Child:
        case RoutineWait::Kind::Finished: return !entries_.contains(wait.other);
    }
    return false;
}

void Scheduler::Step(double now, std::uint64_t frame) {
    now_ = now;
    frame_ = frame;
    stepping_.clear();
    for (auto& [id, entry] : entries_) stepping_.push_back(id);
    // Resuming may start or stop routines (and re-enter Step's callees): index, don't iterate.
    for (std::size_t i = 0; i < stepping_.size(); ++i) {
        std::uint64_t id = stepping_[i];
        auto it = entries_.find(id);
        if (it == entries_.end() || it->second.running || it->second.stopRequested) continue;
        bool ready = false;
        try {
            ready = IsReady(it->second);
        } catch (const std::exception& e) {
            Log::Error(std::string("A routine's wait condition failed: ") + e.what());
            Destroy(id);
            continue;
        }
        if (ready) Resume(id);
    }
}

void Scheduler::Resume(std::uint64_t id) {
    auto it = entries_.find(id);
    if (it == entries_.end() || it->second.running) return;
    Entry& entry = it->second;  // map nodes stay put while others come and go
    entry.running = true;
    entry.handle.resume();
    entry.running = false;

    if (entry.handle.promise().error) HandOnFailure(entry, id);
    if (!entry.handle.done() && !entry.stopRequested) return;

    bool finished = entry.handle.done();
    std::uint64_t parent = entry.parent;
    Destroy(id);
    if (finished && parent) {
        auto p = entries_.find(parent);
        if (p != entries_.end() && !p->second.running && !p->second.stopRequested &&
            p->second.handle.promise().wait.kind == RoutineWait::Kind::Child &&
            p->second.handle.promise().wait.other == id) {
            Resume(parent);
        }
    }
}

void Scheduler::HandOnFailure(Entry& entry, std::uint64_t id) {
    std::exception_ptr error = std::exchange(entry.handle.promise().error, nullptr);
    auto p = entries_.find(entry.parent);
    if (p != entries_.end() && !p->second.stopRequested) {
        auto& parent = p->second.handle.promise();
        if (parent.wait.kind == RoutineWait::Kind::Child && parent.wait.other == id) {
            parent.childError = error;
            return;
        }
    }
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        Log::Error(std::string("A routine failed: ") + e.what());
    } catch (...) {
        Log::Error("A routine failed");
    }
}

void Scheduler::Destroy(std::uint64_t id) {
    auto it = entries_.find(id);
    if (it == entries_.end()) return;
    Routine::Handle handle = it->second.handle;
    std::uint64_t parent = it->second.parent;
    entries_.erase(it);
    // The child it waits for goes first, as a stack unwinds; a running child (one that
    // stopped its caller) ends at its own next suspension.
    std::vector<std::uint64_t> children;
    for (auto& [otherId, other] : entries_)
        if (other.parent == id) children.push_back(otherId);
    for (std::uint64_t child : children) Stop(RoutineHandle{child});
    if (parent) {
        // A caller waiting on a stopped child sees it as ended on its next step.
        auto p = entries_.find(parent);
        if (p != entries_.end()) {
            auto& wait = p->second.handle.promise().wait;
            if (wait.kind == RoutineWait::Kind::Child && wait.other == id) wait.frame = 0;
        }
    }
    handle.destroy();
}
