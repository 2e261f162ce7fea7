// The data-pack decoder over any text, in any of our cultures. A decoded pack must encode back
// to a text that decodes to the same keys in the same order with the same values (floats are
// written with 7 digits, so only their kind is compared).
#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>

#include "FuzzSupport.h"
#include "persistence/zWrenDataPackString.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsupport::QuietProcess();
    if (size == 0) return 0;
    fuzzsupport::UseLocale(data[0]);
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

    zWrenDataPackString pack;
    bool opened = false;
    try {
        opened = pack.DecodeDataPackString(text);
    } catch (const DataPackError&) {
        return 0;  // a malformed entry: refused with a message, which is all that is asked
    }
    FUZZ_CHECK(opened || pack.Entries().empty());
    if (!opened) return 0;

    zWrenDataPackString again;
    FUZZ_CHECK(again.DecodeDataPackString(pack.EncodeDataPackString()));
    FUZZ_CHECK(again.Entries().size() == pack.Entries().size());
    for (std::size_t i = 0; i < pack.Entries().size(); ++i) {
        const auto& [key, value] = pack.Entries()[i];
        const auto& [keyAgain, valueAgain] = again.Entries()[i];
        FUZZ_CHECK(key == keyAgain);
        FUZZ_CHECK(value.index() == valueAgain.index());
        if (!std::holds_alternative<float>(value)) FUZZ_CHECK(value == valueAgain);
    }
    return 0;
}
