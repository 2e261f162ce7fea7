/*
 * Packs integers seven bits to a byte, lowest bits first, and reads them back from a view that
 * shrinks with each read, so values must be read in the order they were written.
 */
#include "replay/Varint.h"

namespace replay {

void PutVarint(std::string& out, std::uint64_t value) {
    // 300 goes out as 0xAC, 0x02: the high bit says another byte follows.
    while (value >= 0x80) {
        out.push_back(static_cast<char>((value & 0x7F) | 0x80));
        value >>= 7;
    }
    out.push_back(static_cast<char>(value));
}

bool VarintReader::Varint(std::uint64_t& value) {
    value = 0;
    for (int shift = 0; shift < 64; shift += 7) {
        if (bytes_.empty()) return false;
        const auto byte = static_cast<std::uint8_t>(bytes_.front());
        bytes_.remove_prefix(1);
        // The tenth byte may carry only the top bit of 64.
        if (shift == 63 && byte > 1) return false;
        value |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
        if ((byte & 0x80) == 0) return true;
    }
    return false;
}

bool VarintReader::Signed(std::int64_t& value) {
    std::uint64_t raw = 0;
    if (!Varint(raw)) return false;
    // Undoes the zigzag: raw 3 gives 1 ^ -1 = -2, raw 4 gives 2.
    value = static_cast<std::int64_t>(raw >> 1) ^ -static_cast<std::int64_t>(raw & 1);
    return true;
}

bool VarintReader::Bytes(std::size_t count, std::string_view& out) {
    if (bytes_.size() < count) return false;
    out = bytes_.substr(0, count);
    bytes_.remove_prefix(count);
    return true;
}

}  // namespace replay
