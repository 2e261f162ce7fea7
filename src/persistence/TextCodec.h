#pragma once
// Text conversions for stored data: UTF-8 (our strings) to and from UTF-16 little-endian bytes,
// and standard Base64. Each conversion either reproduces its input exactly or throws
// DataPackError saying what is wrong; nothing is replaced or dropped.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

class DataPackError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace TextCodec {
std::vector<std::uint8_t> Utf8ToUtf16LE(std::string_view utf8);
std::string Utf16LEToUtf8(const std::vector<std::uint8_t>& bytes);
// Padded with "=", no line breaks.
std::string Base64Encode(const std::vector<std::uint8_t>& bytes);
// White space anywhere is skipped; a wrong length, a character outside the alphabet or a
// misplaced "=" is an error.
std::vector<std::uint8_t> Base64Decode(std::string_view text);
}  // namespace TextCodec
