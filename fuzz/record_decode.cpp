// The game record's decoder over any bytes: either taken as a whole record, or (first byte odd)
// taken as a record's body in either format and deflated first, so the body's reader is reached past the
// deflate check. A record that decodes must encode to one that decodes to the same record.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "replay/Deflate.h"
#include "replay/GameRecord.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsupport::QuietProcess();
    if (size == 0) return 0;
    const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    // Bit 1 of the first byte picks the format the body is read in (2, or 1 without insets).
    const std::string format = (data[0] & 2) ? std::string("M3RC\x01", 5) : std::string("M3RC\x02", 5);
    const std::string bytes = (data[0] & 1) ? format + replay::Deflate(rest) : rest;

    replay::GameRecord record;
    try {
        record = replay::Decode(bytes);
    } catch (const replay::RecordError&) {
        return 0;  // refused with its reason
    }
    FUZZ_CHECK(replay::Decode(replay::Encode(record)) == record);
    return 0;
}
