// The stored quit time: the culture's 64-bit integer reader, then the packed date-time, in
// every culture and zone we test with, straight and through SaveData::LoadAppQuitTime. A number
// reads back from its own text, a packed local time packs back to itself, and nothing throws
// out of the load.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "FuzzSupport.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/time/LocalDateTime.h"
#include "hearts_items/HeartRechargeManager.h"
#include "persistence/Culture.h"
#include "persistence/SaveData.h"

namespace {
constexpr std::uint64_t kLocalBit = std::uint64_t{1} << 63;
constexpr std::uint64_t kUtcBit = std::uint64_t{1} << 62;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsupport::QuietProcess();
    FuzzedDataProvider in(data, size);
    fuzzsupport::UseLocale(in.ConsumeIntegral<std::uint8_t>());
    auto zone = fuzzsupport::Zone(in.ConsumeIntegral<std::uint8_t>());
    WallClock::SetZone(zone);
    const std::string text = in.ConsumeRemainingBytesAsString();
    const Culture& culture = Culture::Current();

    if (const auto number = culture.ParseInt64(text)) {
        FUZZ_CHECK(culture.ParseInt64(culture.FormatInteger(*number)) == number);
        try {
            const LocalDateTime when = LocalDateTime::FromPacked(*number, *zone);
            const auto bits = static_cast<std::uint64_t>(*number);
            if ((bits & kLocalBit) != 0 && (bits & kUtcBit) == 0) FUZZ_CHECK(when.ToPacked() == *number);
            FUZZ_CHECK(LocalDateTime::FromPacked(when.ToPacked(), *zone) == when);
            (void)when.Fields();
            (void)culture.FormatGeneral(when);
        } catch (const std::out_of_range&) {
        }
    }
    if (const auto small = culture.ParseInt32(text)) FUZZ_CHECK(culture.ParseInt64(text) == *small);

    std::unique_ptr<PreferenceStore> previous = Preferences::Install(PreferenceStore::InMemory());
    Preferences::Active().SetString(SaveData::kQuitTimeKey, text);
    Preferences::Active().SetInt(SaveData::kRechargeKey, 123);
    HeartRechargeManager::m_RechargeRemainTime = 0;
    const LocalDateTime quit = SaveData::LoadAppQuitTime();
    FUZZ_CHECK(HeartRechargeManager::m_RechargeRemainTime == 123);
    (void)LocalDateTime::SecondsBetween(quit, LocalDateTime::Now());
    (void)quit.Fields();
    Preferences::Install(std::move(previous));
    return 0;
}
