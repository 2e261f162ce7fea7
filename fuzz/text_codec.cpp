// The stored form of packed text: Base64 of UTF-16LE. Whatever the store holds, the reader
// either refuses it with DataPackError or gives bytes and text that convert back exactly.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzSupport.h"
#include "persistence/TextCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsupport::QuietProcess();
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    try {
        const std::vector<std::uint8_t> bytes = TextCodec::Base64Decode(input);
        FUZZ_CHECK(TextCodec::Base64Decode(TextCodec::Base64Encode(bytes)) == bytes);
        const std::string text = TextCodec::Utf16LEToUtf8(bytes);
        FUZZ_CHECK(TextCodec::Utf8ToUtf16LE(text) == bytes);
    } catch (const DataPackError&) {
    }

    // The same bytes taken as UTF-16 directly, and as UTF-8 to be stored.
    const std::vector<std::uint8_t> raw(data, data + size);
    try {
        const std::string text = TextCodec::Utf16LEToUtf8(raw);
        FUZZ_CHECK(TextCodec::Utf8ToUtf16LE(text) == raw);
    } catch (const DataPackError&) {
    }
    try {
        const std::vector<std::uint8_t> units = TextCodec::Utf8ToUtf16LE(input);
        FUZZ_CHECK(TextCodec::Utf16LEToUtf8(units) == input);
    } catch (const DataPackError&) {
    }
    return 0;
}
