#pragma once
// What every fuzz target shares: a silent log, a fixed wall clock, and a few cultures and zones
// chosen by the input so the readers meet every minus sign, separator and clock change we ship.
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "engine/Log.h"
#include "engine/time/TimeZone.h"
#include "engine/time/WallClock.h"

namespace fuzzsupport {

// A broken property is a finding like any crash: the fuzzer keeps the input that shows it.
#define FUZZ_CHECK(condition)                                                                  \
    do {                                                                                       \
        if (!(condition)) {                                                                    \
            std::fprintf(stderr, "%s:%d: property broken: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                      \
        }                                                                                      \
    } while (false)

inline constexpr const char* kLocales[] = {"C", "en_US.UTF-8", "de_DE.UTF-8", "fr_FR.UTF-8", "sv_SE.UTF-8",
                                           "tr_TR.UTF-8", "ja_JP.UTF-8", "ru_RU.UTF-8"};

inline void UseLocale(std::uint8_t pick) {
    setenv("LC_ALL", kLocales[pick % (sizeof kLocales / sizeof kLocales[0])], 1);
}

inline std::shared_ptr<const TimeZone> Zone(std::uint8_t pick) {
    switch (pick % 4) {
        case 0: return std::make_shared<FakeTimeZone>("UTC", 0);
        case 1: return FakeTimeZone::CentralEurope();
        case 2: return std::make_shared<FakeTimeZone>("far east", 14 * 3600);
        default:
            return std::make_shared<FakeTimeZone>("south", -3 * 3600,
                                                  FakeTimeZone::DaylightRule{10, 1, 0, 0, 2, 3, 0, 0, 3600});
    }
}

// Once per process: no log output (millions of failure lines would drown the fuzzer's own) and
// a wall clock that does not move, so an input replays the same way.
inline void QuietProcess() {
    static const bool done = [] {
        Log::SetSink([](LogLevel, std::string_view) {});
        WallClock::SetSource([] { return std::int64_t{1'704'067'200'000'000}; });  // 2024-01-01 00:00 UTC
        return true;
    }();
    (void)done;
}

}  // namespace fuzzsupport
