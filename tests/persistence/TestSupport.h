/*
 * Gives tests scoped control over state that the whole process shares: the log sink, environment
 * variables, the clock and zone, and the active preference store. Each guard makes its change in
 * the constructor and undoes it in the destructor, so guards of one kind have to end in the
 * reverse order of their start, as local variables and members do. None can be copied, since a
 * second copy would undo the same change twice.
 */
#pragma once
// Shared helpers for the storage tests: captured log lines, a throw-away data folder, an
// environment variable set for one test, and a fixed clock and zone.
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/Log.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/time/LocalDateTime.h"
#include "engine/time/WallClock.h"

namespace testsupport {

struct LogLine {
    LogLevel level;
    std::string text;
    friend bool operator==(const LogLine&, const LogLine&) = default;
};

// GoogleTest uses this to print the lines when a comparison fails.
inline std::ostream& operator<<(std::ostream& os, const LogLine& line) {
    return os << '[' << Log::LevelName(line.level) << "] " << line.text;
}

class LogCapture {
public:
    // The sink holds a pointer to this object, so the object must stay where it is. The text is
    // copied because the view need not outlive the call.
    LogCapture()
        : previous_(Log::SetSink([this](LogLevel level, std::string_view text) { lines.push_back({level, std::string(text)}); })) {}
    ~LogCapture() { Log::SetSink(std::move(previous_)); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Declared before previous_ so that the list exists by the time the sink is installed.
    std::vector<LogLine> lines;

private:
    Log::Sink previous_;
};

class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "match3-test-XXXXXX").string();
        // mkdtemp() writes the chosen name over the six X's, so the pattern itself is the path
        // afterwards.
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempFolder() {
        // With an error code remove_all() reports failure without throwing filesystem errors,
        // which must not leave a destructor.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

class EnvVar {
public:
    // A null value removes the variable for the scope. The old text is copied first, as setenv()
    // may invalidate the pointer from getenv().
    EnvVar(std::string name, const char* value) : name_(std::move(name)) {
        if (const char* old = std::getenv(name_.c_str())) old_ = old;
        if (value != nullptr) setenv(name_.c_str(), value, 1);
        else unsetenv(name_.c_str());
    }
    ~EnvVar() {
        if (old_) setenv(name_.c_str(), old_->c_str(), 1);
        else unsetenv(name_.c_str());
    }
    EnvVar(const EnvVar&) = delete;
    EnvVar& operator=(const EnvVar&) = delete;

private:
    std::string name_;
    // Empty when the variable was not set, which differs from being set to an empty text and is
    // undone by removing it.
    std::optional<std::string> old_;
};

// A hand-set wall clock and zone; both go back to the real ones at the end of the scope.
class FakeClock {
public:
    explicit FakeClock(std::int64_t unixSeconds, std::shared_ptr<const TimeZone> zone = nullptr) : micros_(unixSeconds * 1'000'000) {
        // The source reads micros_ on each call, so SetUnixSeconds() and Advance() take effect at
        // once.
        WallClock::SetSource([this] { return micros_; });
        if (zone) WallClock::SetZone(std::move(zone));
    }
    ~FakeClock() {
        // Goes back to the real clock, not to an earlier FakeClock, so two of them cannot be
        // nested.
        WallClock::SetSource(nullptr);
        WallClock::SetZone(nullptr);
    }
    FakeClock(const FakeClock&) = delete;
    FakeClock& operator=(const FakeClock&) = delete;

    void SetUnixSeconds(std::int64_t seconds) { micros_ = seconds * 1'000'000; }
    void Advance(std::int64_t seconds) { micros_ += seconds * 1'000'000; }
    void SetZone(std::shared_ptr<const TimeZone> zone) { WallClock::SetZone(std::move(zone)); }

private:
    std::int64_t micros_;
};

// Installs a store as the active one for one test and puts the previous one back.
class ActiveStore {
public:
    explicit ActiveStore(std::unique_ptr<PreferenceStore> store = PreferenceStore::InMemory())
        : previous_(Preferences::Install(std::move(store))) {}
    // Install() hands back the store that was active, and as nobody keeps it, it is destroyed
    // here.
    ~ActiveStore() { Preferences::Install(std::move(previous_)); }
    ActiveStore(const ActiveStore&) = delete;
    ActiveStore& operator=(const ActiveStore&) = delete;
    // Looks up the active store each time, so while a second ActiveStore is in scope the outer one
    // reaches the inner store too.
    PreferenceStore& operator*() const { return Preferences::Active(); }
    PreferenceStore* operator->() const { return &Preferences::Active(); }

private:
    std::unique_ptr<PreferenceStore> previous_;
};

}  // namespace testsupport
