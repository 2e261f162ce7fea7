#pragma once
// What one run of the game keeps that is not the engine's own frame state: the back-key
// takers, the wall clock and time zone, the log's minimum level, the preference store, and
// the service slots of the layers above (the ad network, the games backend).
//
// A run is made before anything that uses them and dropped after, taking all of it along, so
// nothing of one run reaches the next. The game session makes one before it opens the store
// and installs the services; the command-line tools make their own. Runs nest: the newest one
// not yet dropped is current. Code outside any run (a test that makes none) uses the
// process's own, which is never dropped.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/BackKey.h"
#include "engine/Log.h"

class PreferenceStore;
class TimeZone;

class RunContext {
public:
    RunContext();
    ~RunContext();
    RunContext(const RunContext&) = delete;
    RunContext& operator=(const RunContext&) = delete;

    static RunContext& Current();

    // Shared so that a taker's registration can tell whether its run is still there.
    std::shared_ptr<BackKeyTakers> backKeys = std::make_shared<BackKeyTakers>();
    // Microseconds since 1970 UTC; empty for the real clock.
    std::function<std::int64_t()> clock;
    std::shared_ptr<const TimeZone> zone;  // never null
    LogLevel logMinimum = LogLevel::Info;
    std::unique_ptr<PreferenceStore> preferences;  // never null

    // The run's one T, made on first use: where a layer above the engine keeps its run state.
    template <class T>
    T& Slot() {
        const std::size_t index = SlotIndex<T>();
        if (slots_.size() <= index) slots_.resize(index + 1);
        std::shared_ptr<void>& slot = slots_[index];
        if (!slot) slot = std::make_shared<T>();
        return *static_cast<T*>(slot.get());
    }

private:
    struct ProcessWide {};
    explicit RunContext(ProcessWide);

    // Each slot's type has its place in every run's list, numbered on first use; the ad
    // network is asked for every frame.
    template <class T>
    static std::size_t SlotIndex() {
        static const std::size_t index = nextSlotIndex_++;
        return index;
    }
    static inline std::atomic<std::size_t> nextSlotIndex_{0};
    std::vector<std::shared_ptr<void>> slots_;
    RunContext* enclosing_ = nullptr;
    bool current_ = false;  // false for the process's own
};
