#include "engine/RunContext.h"

#include <cstdlib>
#include <exception>
#include <string>

#include "engine/Log.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/time/TimeZone.h"

namespace {
RunContext* g_current = nullptr;
}

RunContext::RunContext(ProcessWide)
    : zone(std::make_shared<SystemTimeZone>()), preferences(PreferenceStore::InMemory()) {}

RunContext::RunContext() : RunContext(ProcessWide{}) {
    enclosing_ = g_current;
    g_current = this;
    current_ = true;
}

RunContext::~RunContext() {
    if (!current_) return;
    // Dropped out of turn, the runs made since would outlive what they were made in.
    if (g_current != this) {
        Log::Error("a run was dropped while a later one was still current");
        std::abort();
    }
    // While still current, the slots go, the last made first: the services let go of their
    // back-key takers in the run they belong to. Then the store saves the writes still waiting
    // (after a flush that failed), which would otherwise be lost without a word, and closes.
    while (!slots_.empty()) {
        std::shared_ptr<void> last = std::move(slots_.back());
        slots_.pop_back();
        last.reset();
    }
    try {
        preferences->Flush();
    } catch (const std::exception& e) {
        Log::Error(std::string("Preference store: the writes still waiting at the end of the run could not be saved (") + e.what() + ")");
    }
    preferences.reset();
    g_current = enclosing_;
}

RunContext& RunContext::Current() {
    if (g_current) return *g_current;
    // Never destroyed: services held in it may be torn down at exit after it.
    static auto* processWide = new RunContext(ProcessWide{});
    return *processWide;
}
